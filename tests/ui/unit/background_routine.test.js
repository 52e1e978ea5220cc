import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeRig, HOUR, DAY, MONTH } from '../support/routine_rig.js';

const MIN = 60000;

test('maintenance reminder over weeks of 6-hour checks: shown, not repeated for 7 days, shown again', async () => {
  const rig = makeRig({ cfg: { mode: 'publico', reminders: true } });
  rig.state.cfg.lastMaint = rig.clock.now() - 31 * DAY;
  rig.routine.backgroundRoutine();
  await rig.clock.advance(2000);
  assert.equal(rig.healthReadings, 1);
  assert.deepEqual(
    rig.notes.map((n) => [n.title, n.body, n.page, n.button]),
    [['Tu PC te pide un mantenimiento', 'Hace un mes que no la limpiás ni la revisás. Es un solo clic.', 'inicio', 'Hacer mantenimiento']],
  );
  const first = rig.notes[0].at;
  assert.equal(rig.state.cfg.lastMaintReminder, first);

  await rig.clock.advance(6 * HOUR);
  assert.equal(rig.healthReadings, 2);
  assert.equal(rig.notes.length, 1, 'a check 6 hours later shows nothing');

  // Four checks a day for a week: the next reminder comes with the first check past 7 days.
  await rig.clock.advance(7 * DAY);
  assert.equal(rig.notes.length, 2);
  assert.ok(rig.notes[1].at - first > 7 * DAY && rig.notes[1].at - first <= 7 * DAY + 6 * HOUR);

  // A maintenance made meanwhile silences it.
  rig.state.cfg.lastMaint = rig.clock.now();
  await rig.clock.advance(14 * DAY);
  assert.equal(rig.notes.length, 2);
});

test('a due service is reminded instead of the maintenance in the same check', async () => {
  const now = Date.UTC(2025, 5, 15, 12, 0, 0);
  const rig = makeRig({ cfg: { mode: 'cliente', order: '4711', reminders: true, lastService: now - 7 * MONTH, lastServiceReminder: 0, lastMaint: now - 40 * DAY } });
  assert.ok(rig.routine.checkReminders());
  assert.deepEqual(rig.notes.map((n) => n.title), ['Le toca el service a tu equipo']);
  assert.equal(rig.state.cfg.lastServiceReminder, now);
  assert.equal(rig.state.cfg.lastMaintReminder, undefined);
  assert.equal(rig.saves, 1);
  // The next check may bring the maintenance reminder, never both at once.
  assert.equal(rig.routine.checkReminders().title, 'Tu PC te pide un mantenimiento');
  assert.equal(rig.routine.checkReminders(), null);
  assert.equal(rig.saves, 2);
});

test('timers at a start by hand: health 2 s, link 15 s, updates 6 s, then every 6 hours', async () => {
  const rig = makeRig({
    cfg: { mode: 'cliente', order: '4711', vinculo: 'provisorio', dni4: '1234', lastService: 1 },
    host: (n) => (n === 'update_check' ? { available: false, current: '1.0.0' } : n === 'ps:verify' ? { ok: false, error: 'sin conexión con Vorquel' } : null),
  });
  const t0 = rig.clock.now();
  rig.routine.backgroundRoutine();
  rig.routine.backgroundRoutine();
  await rig.clock.advance(24 * HOUR);
  const at = (n) => rig.named(n).map((c) => c.at - t0);
  assert.deepEqual(at('boot_info'), [0], 'one routine however many starts');
  assert.deepEqual(at('ps:boot'), [], 'no boot measurement without a logon start');
  assert.deepEqual(at('update_check'), [6000, 6000 + 6 * HOUR, 6000 + 12 * HOUR, 6000 + 18 * HOUR]);
  assert.deepEqual(at('ps:verify'), [15000, 15000 + 6 * HOUR, 15000 + 12 * HOUR, 15000 + 18 * HOUR]);
  assert.equal(rig.healthReadings, 4);
  assert.deepEqual(rig.named('ps:verify')[0].args, { url: 'https://crm.example.test/api/verificar-orden', order: '4711', dni: '1234' });
  assert.equal(rig.state.cfg.vinculo, 'provisorio', 'a failed re-check changes nothing');
  assert.equal(rig.state.cfg.dni4, '1234');
});

test('at logon the routine waits for the boot measurement, then health 90 s, link 150 s, updates 120 s', async () => {
  const t0 = Date.UTC(2025, 5, 15, 12, 0, 0);
  const desk = t0 - 30000;
  let asks = 0;
  const rig = makeRig({
    cfg: { mode: 'publico', bootHistory: [] },
    info: { launchedAtLogin: true },
    host: (n) => {
      if (n === 'boot_info') {
        asks++;
        // The machine settles on the fourth question, 15 s after the program started.
        return { launchedAtLogin: true, appStartMs: t0 - 5000, readyMs: asks >= 4 ? t0 + 10000 : null, timedOut: false };
      }
      if (n === 'ps:boot') return { ok: true, lastBoot: desk - 60000, explorerStart: desk, fastStartup: false };
      if (n === 'update_check') return { available: false };
      return null;
    },
  });
  rig.routine.backgroundRoutine();
  await rig.clock.advance(10 * MIN);
  const at = (n) => rig.named(n).map((c) => c.at - t0);
  assert.deepEqual(at('boot_info'), [0, 5000, 10000, 15000]);
  assert.deepEqual(at('ps:boot'), [15000]);
  assert.deepEqual(rig.state.cfg.bootHistory, [{ at: t0 + 15000, sec: 40, boot: desk - 60000 }]);
  assert.ok(rig.redraws.includes('arranque') && rig.redraws.includes('inicio'));
  assert.deepEqual(at('update_check'), [15000 + 120000]);
  assert.equal(rig.healthReadings, 1);
  assert.deepEqual(at('ps:verify'), [], 'no provisional link to re-check');
});

test('boot measurement gives up after 60 more questions, or at once when the host timed out', async () => {
  for (const [timedOut, expectAsks] of [
    [false, 61],
    [true, 1],
  ]) {
    const rig = makeRig({
      cfg: { mode: 'publico' },
      host: (n) => (n === 'boot_info' ? { launchedAtLogin: true, appStartMs: 1, readyMs: null, timedOut } : null),
    });
    assert.equal(await Promise.race([rig.routine.measureBoot(), rig.clock.advance(10 * MIN).then(() => 'still waiting')]), null);
    assert.equal(rig.named('boot_info').length, expectAsks);
    assert.equal(rig.named('ps:boot').length, 0);
    assert.equal(rig.state.cfg.bootHistory, undefined);
  }
});

test('a boot that was already measured, or a failing host, records nothing', async () => {
  const t0 = Date.UTC(2025, 5, 15, 12, 0, 0);
  const answers = {
    boot_info: { launchedAtLogin: true, appStartMs: t0 - 60000, readyMs: t0, timedOut: false },
    'ps:boot': { ok: true, lastBoot: 42, explorerStart: t0 - 70000, fastStartup: true },
  };
  const rig = makeRig({ cfg: { bootHistory: [{ at: 1, sec: 70, boot: 42 }] }, host: (n) => answers[n] });
  assert.equal(await rig.routine.measureBoot(), null);
  assert.equal(rig.saves, 0);

  const failing = makeRig({
    host: (n) => {
      if (n === 'ps:boot') throw new Error('el script no respondió');
      return answers[n];
    },
  });
  assert.equal(await failing.routine.measureBoot(), null);
  assert.equal(failing.state.cfg.bootHistory, undefined);
});

test('link re-check: a confirmation takes name and date, drops the digits; anything else changes nothing', async () => {
  const base = () => ({ mode: 'cliente', order: '4711', vinculo: 'provisorio', dni4: '1234', cliente: null, lastService: 5, lastServiceReminder: 99 });
  const cases = [
    // [name, verify answer (Error = rejected call), document after]
    ['confirmed with name and date', { ok: true, valido: true, cliente: 'María', lastService: 777 }, { ...base(), vinculo: 'verificado', cliente: 'María', lastService: 777, lastServiceReminder: 0, dni4: undefined }],
    ['confirmed without name or date', { ok: true, valido: true, cliente: '', lastService: null }, { ...base(), vinculo: 'verificado', dni4: undefined }],
    ['order not valid', { ok: true, valido: false }, base()],
    ['shop unreachable', { ok: false, error: 'sin conexión con Vorquel' }, base()],
    ['no answer at all', new Error('el script no respondió'), base()],
    ['answer without ok', { valido: true }, base()],
  ];
  for (const [name, answer, after] of cases) {
    const rig = makeRig({
      cfg: base(),
      host: (n) => {
        if (answer instanceof Error) throw answer;
        return answer;
      },
    });
    await rig.routine.retryVerify();
    const want = Object.fromEntries(Object.entries(after).filter(([, v]) => v !== undefined));
    assert.deepEqual(rig.state.cfg, want, name);
    const confirmed = want.vinculo === 'verificado';
    assert.equal(rig.trayUpdates, confirmed ? 1 : 0, name);
    assert.equal(rig.saves, confirmed ? 1 : 0, name);
  }
});

test('link re-check: never in the demo, never without a provisional link, and not over a newer link', async () => {
  for (const [cfg, demo] of [
    [{ mode: 'cliente', order: '4711', vinculo: 'provisorio' }, true],
    [{ mode: 'cliente', order: '4711', vinculo: 'verificado' }, false],
    [{ mode: 'cliente', order: null, vinculo: 'provisorio' }, false],
  ]) {
    const rig = makeRig({ cfg, demo, host: () => ({ ok: true, valido: true }) });
    await rig.routine.retryVerify();
    assert.equal(rig.calls.length, 0);
  }
  // The user unlinks while the shop answers: the answer is for a link that no longer exists.
  let release;
  const rig = makeRig({
    cfg: { mode: 'cliente', order: '4711', vinculo: 'provisorio', dni4: '1234' },
    host: () => new Promise((r) => (release = r)),
  });
  const run = rig.routine.retryVerify();
  await rig.clock.settle();
  rig.state.cfg = { ...rig.state.cfg, mode: 'publico', order: null };
  release({ ok: true, valido: true, cliente: 'María' });
  assert.equal(await run, false);
  assert.equal(rig.state.cfg.vinculo, 'provisorio');
  assert.equal(rig.state.cfg.cliente, undefined);
});
