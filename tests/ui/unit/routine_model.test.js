import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bootMeasurement, appendBoot, dueReminder, routineDelays, BOOT_KEEP } from '../../../ui/js/routine_model.js';

const NOW = Date.UTC(2025, 5, 15, 12, 0, 0);
const MIN = 60000;
const HOUR = 3600000;
const DAY = 86400000;
const MONTH = 30.44 * DAY;

// A logon at 08:00: desktop up at D, the program started 20 s later, ready `sec` seconds after D.
const D = Date.UTC(2025, 5, 15, 8, 0, 0);
const BOOT = D - 40000;
function ready(over = {}) {
  return { launchedAtLogin: true, appStartMs: D + 20000, readyMs: D + 45000, timedOut: false, ...over };
}
function facts(over = {}) {
  return { ok: true, lastBoot: BOOT, explorerStart: D, fastStartup: true, ...over };
}

test('which boot measurements count', () => {
  const cases = [
    // [name, boot_info answer, boot script result, history, expected sec or skip]
    ['a normal logon', ready(), facts(), [], 45],
    ['rounded to whole seconds', ready({ readyMs: D + 45499 }), facts(), [], 45],
    ['2 s is too quick to be real', ready({ readyMs: D + 2000 }), facts(), [], null],
    ['3 s is the lower limit', ready({ readyMs: D + 3000 }), facts(), [], 3],
    ['600 s is the upper limit', ready({ readyMs: D + 600000 }), facts(), [], 600],
    ['601 s is discarded', ready({ readyMs: D + 601000 }), facts(), [], null],
    ['program started 10 minutes after the desktop', ready({ appStartMs: D + 10 * MIN, readyMs: D + 10 * MIN }), facts(), [], 600],
    // The ready time alone would give 300 s: only the desktop rule drops it.
    ['desktop 11 minutes older than the program', ready({ appStartMs: D + 11 * MIN, readyMs: D + 5 * MIN }), facts(), [], null],
    ['ready before the desktop (desktop restarted later)', ready({ readyMs: D - 1000 }), facts(), [], null],
    ['not started at logon', ready({ launchedAtLogin: false }), facts(), [], null],
    ['host timed out waiting', ready({ timedOut: true }), facts(), [], null],
    ['no ready time', ready({ readyMs: null }), facts(), [], null],
    ['boot script failed', ready(), facts({ ok: false, error: 'x' }), [], null],
    ['no desktop process', ready(), facts({ explorerStart: null }), [], null],
    ['no start time of the program', ready({ appStartMs: null }), facts(), [], null],
    ['same boot measured twice', ready(), facts(), [{ at: NOW - HOUR, sec: 45, boot: BOOT }], null],
    ['same boot, other seconds', ready(), facts(), [{ at: NOW - HOUR, sec: 44, boot: BOOT }], 45],
    ['same seconds, other boot', ready(), facts(), [{ at: NOW - DAY, sec: 45, boot: BOOT - DAY }], 45],
  ];
  for (const [name, r, f, hist, want] of cases) {
    const m = bootMeasurement(r, f, hist);
    if (want === null) assert.ok(m.skip && !m.entry, name);
    else assert.deepEqual(m.entry, { sec: want, boot: BOOT }, name);
  }
});

test('the 21st boot measurement drops the oldest', () => {
  let h = [];
  for (let i = 1; i <= 21; i++) h = appendBoot(h, { at: i, sec: 30 + i, boot: i });
  assert.equal(h.length, BOOT_KEEP);
  assert.deepEqual(h[0], { at: 2, sec: 32, boot: 2 });
  assert.deepEqual(h[19], { at: 21, sec: 51, boot: 21 });
  assert.deepEqual(appendBoot('not a list', { sec: 5 }), [{ sec: 5 }]);
});

test('timer delays: a logon start waits for the machine to settle', () => {
  assert.deepEqual(routineDelays(true), { health: 90000, link: 150000, update: 120000, every: 6 * HOUR });
  assert.deepEqual(routineDelays(false), { health: 2000, link: 15000, update: 6000, every: 6 * HOUR });
});

test('which reminder is due', () => {
  const pub = { mode: 'publico', reminders: true, lastMaint: NOW - 31 * DAY };
  const cust = (months, over = {}) => ({ mode: 'cliente', order: '4711', reminders: true, lastService: NOW - months * MONTH, lastMaint: NOW - 40 * DAY, ...over });
  const cases = [
    // [name, document, expected title or null]
    ['maintenance 31 days ago', pub, 'Tu PC te pide un mantenimiento'],
    ['maintenance 30 days ago', { ...pub, lastMaint: NOW - 30 * DAY }, null],
    ['maintenance never recorded', { ...pub, lastMaint: undefined }, null],
    ['reminded 6 days ago', { ...pub, lastMaintReminder: NOW - 6 * DAY }, null],
    ['reminded 7 days and a minute ago', { ...pub, lastMaintReminder: NOW - 7 * DAY - MIN }, 'Tu PC te pide un mantenimiento'],
    ['reminders off', { ...pub, reminders: false }, null],
    ['reminders never set count as on', { ...pub, reminders: undefined }, 'Tu PC te pide un mantenimiento'],
    ['no mode chosen', { ...pub, mode: undefined }, null],
    ['service due (7 months): service wins over maintenance', cust(7), 'Le toca el service a tu equipo'],
    ['service overdue (13 months)', cust(13), 'Tu equipo necesita el service'],
    ['service up to date: maintenance', cust(2), 'Tu PC te pide un mantenimiento'],
    ['service reminded 3 days ago: the maintenance one may come', cust(7, { lastServiceReminder: NOW - 3 * DAY }), 'Tu PC te pide un mantenimiento'],
    ['service reminded 3 days ago, maintenance recent', cust(7, { lastServiceReminder: NOW - 3 * DAY, lastMaint: NOW - DAY }), null],
    ['linking reset the stamp to 0', cust(7, { lastServiceReminder: 0, lastMaint: NOW }), 'Le toca el service a tu equipo'],
  ];
  for (const [name, cfg, want] of cases) {
    const r = dueReminder(cfg, NOW);
    assert.equal(r ? r.title : null, want, name);
  }
});

test('reminder texts, pages and buttons', () => {
  const warn = dueReminder({ mode: 'cliente', reminders: true, lastService: NOW - 7 * MONTH }, NOW);
  assert.deepEqual(warn, {
    stamp: 'lastServiceReminder',
    title: 'Le toca el service a tu equipo',
    body: 'Pasaron 6 meses desde la última limpieza. Pedí turno en Vorquel desde el programa.',
    page: 'inicio',
    button: 'Ver',
  });
  const crit = dueReminder({ mode: 'cliente', lastService: NOW - 13 * MONTH }, NOW);
  assert.equal(crit.body, 'Pasó más de un año desde la última limpieza. Conviene hacerla pronto. Pedí turno en Vorquel desde el programa.');
  assert.deepEqual(dueReminder({ mode: 'publico', lastMaint: NOW - 31 * DAY }, NOW), {
    stamp: 'lastMaintReminder',
    title: 'Tu PC te pide un mantenimiento',
    body: 'Hace un mes que no la limpiás ni la revisás. Es un solo clic.',
    page: 'inicio',
    button: 'Hacer mantenimiento',
  });
});
