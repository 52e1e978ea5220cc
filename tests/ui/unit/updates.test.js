import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeRig, HOUR, DAY } from '../support/routine_rig.js';
import { fmtDate } from '../../../ui/js/format.js';
import { longTaskRunning, retryDelay, bannerModel, versionCardText, afterCheck } from '../../../ui/js/update_model.js';

const MIN = 60000;
const OFFER = { available: true, current: '1.0.0', version: '1.1.0', notes: 'Arreglos.', date: null };

test('with automatic installs off a new version is announced by one notification, however many checks', async () => {
  const rig = makeRig({ cfg: { mode: 'publico', autoUpd: false }, host: (n) => (n === 'update_check' ? OFFER : null) });
  rig.updates.startTimer(6000);
  await rig.clock.advance(3 * DAY);
  assert.equal(rig.named('update_check').length, 12);
  assert.deepEqual(rig.notes.map((n) => [n.title, n.body, n.page, n.button]), [
    ['Hay una versión nueva de Vorquel Vardelo', 'La 1.1.0 ya está lista. Se actualiza con un clic, sin reinstalar.', 'inicio', 'Ver'],
  ]);
  assert.equal(rig.state.cfg.updNotified, '1.1.0');
  assert.equal(rig.named('update_install').length, 0);
  assert.equal(rig.state.cache.update.version, '1.1.0');
  assert.equal(rig.state.cfg.lastUpdCheck, rig.named('update_check').at(-1).at);

  // A later version is announced once more.
  OFFER.version = '1.2.0';
  await rig.clock.advance(12 * HOUR);
  OFFER.version = '1.1.0';
  assert.deepEqual(rig.notes.map((n) => n.body.slice(0, 8)), ['La 1.1.0', 'La 1.2.0']);
});

test('a manual check records the version but announces nothing; automatic installs on never notify', () => {
  const now = 1000;
  const manual = { autoUpd: false };
  assert.equal(afterCheck(manual, OFFER, { manual: true, runningVersion: '1.0.0', now }).notice, null);
  assert.equal(manual.updNotified, '1.1.0');
  const auto = {};
  const out = afterCheck(auto, OFFER, { manual: false, runningVersion: '1.0.0', now });
  assert.equal(out.notice, null);
  assert.equal(out.autoInstall, true);
  assert.equal(auto.updNotified, undefined);
  const none = afterCheck({}, { available: false }, { manual: false, runningVersion: '1.0.7', now });
  assert.equal(none.msg, 'Tenés la última versión (1.0.7).');
  assert.equal(afterCheck({}, { available: false, current: '1.0.8' }, { manual: false, runningVersion: '1.0.7', now }).msg, 'Tenés la última versión (1.0.8).');
});

test('a failed check: automatic leaves the card text empty, manual explains; neither forgets a known version', async () => {
  let fail = false;
  const rig = makeRig({
    cfg: { mode: 'publico', autoUpd: false },
    host: (n) => {
      if (n !== 'update_check') return null;
      if (fail) throw new Error('sin conexión');
      return { available: false, current: '1.0.0' };
    },
  });
  await rig.updates.checkUpdate(false);
  assert.equal(rig.state.cache.updMsg, 'Tenés la última versión (1.0.0).');
  fail = true;
  await rig.updates.checkUpdate(false);
  assert.equal(rig.state.cache.updMsg, '');
  const stamp = rig.state.cfg.lastUpdCheck;
  await rig.updates.checkUpdate(true);
  assert.equal(rig.state.cache.updMsg, 'No se pudo revisar ahora (sin conexión).');
  assert.equal(rig.state.cfg.lastUpdCheck, stamp, 'a failed check is not a check');
  assert.equal(rig.state.busy.updCheck, undefined);
  assert.ok(rig.redraws.includes('ayuda') && rig.redraws.includes('inicio'));

  rig.state.cache.update = OFFER;
  await rig.updates.checkUpdate(true);
  assert.equal(rig.state.cache.update, OFFER);
});

test('a second check while one runs is ignored', async () => {
  let release;
  const rig = makeRig({ host: (n) => (n === 'update_check' ? new Promise((r) => (release = r)) : null) });
  const first = rig.updates.checkUpdate(true);
  await rig.updates.checkUpdate(true);
  assert.equal(rig.named('update_check').length, 1);
  assert.equal(rig.state.busy.updCheck, true);
  release({ available: false });
  await first;
  assert.equal(rig.state.busy.updCheck, undefined);
});

test('automatic install: refused while the window is in use, retried every 15 minutes until it is hidden', async () => {
  let shown = true;
  const rig = makeRig({
    cfg: { mode: 'publico' },
    host: (n, a) => {
      if (n === 'update_check') return OFFER;
      if (n === 'update_install') {
        assert.deepEqual(a, { auto: true });
        if (shown) throw new Error('en_uso');
        return { ok: true };
      }
      return null;
    },
  });
  const t0 = rig.clock.now();
  await rig.updates.checkUpdate(false);
  await rig.clock.advance(1500);
  await rig.clock.advance(45 * MIN);
  const at = () => rig.named('update_install').map((c) => c.at - t0);
  assert.deepEqual(at(), [1500, 1500 + 15 * MIN, 1500 + 30 * MIN, 1500 + 45 * MIN]);
  assert.equal(rig.state.busy.upd, undefined);
  assert.equal(rig.state.cfg.autoUpdFrom, '1.0.0');
  assert.equal(rig.state.cfg.autoUpdAt, t0 + 1500 + 45 * MIN);
  shown = false;
  await rig.clock.advance(15 * MIN);
  assert.equal(rig.named('update_install').length, 5);
  assert.equal(rig.state.busy.upd, 'inst');
  // Once installing, nothing retries.
  await rig.clock.advance(6 * HOUR - 61 * MIN);
  assert.equal(rig.named('update_install').length, 5);
});

test('automatic install: any other failure waits 3 hours; a check that finds it again does not add a second retry', async () => {
  const rig = makeRig({
    cfg: { mode: 'publico' },
    host: (n) => {
      if (n === 'update_check') return OFFER;
      if (n === 'update_install') throw new Error('no se pudo descargar');
      return null;
    },
  });
  const t0 = rig.clock.now();
  rig.updates.startTimer(6000);
  await rig.clock.advance(12 * HOUR);
  const at = rig.named('update_install').map((c) => c.at - t0);
  // Checks at 6 s, 6 h 6 s: each finds the version and tries 1.5 s later, which replaces the
  // pending 3-hour retry.
  assert.deepEqual(at, [7500, 7500 + 3 * HOUR, 6 * HOUR + 7500, 6 * HOUR + 7500 + 3 * HOUR]);
  assert.ok(rig.clock.pending().length <= 2, 'one check timer and at most one install retry');
});

test('automatic install waits 10 minutes at a time while a long task runs', async () => {
  const rig = makeRig({ cfg: { mode: 'publico' }, host: (n) => (n === 'update_install' ? { ok: true } : null) });
  rig.state.cache.update = OFFER;
  rig.state.busy.speed = true;
  const t0 = rig.clock.now();
  await rig.updates.tryAutoUpdate();
  await rig.clock.advance(25 * MIN);
  assert.equal(rig.named('update_install').length, 0);
  assert.equal(rig.state.cfg.autoUpdFrom, undefined, 'nothing recorded before the install starts');
  delete rig.state.busy.speed;
  await rig.clock.advance(10 * MIN);
  assert.deepEqual(rig.named('update_install').map((c) => c.at - t0), [30 * MIN]);
});

test('automatic install does nothing without a version, while one installs, or when switched off', async () => {
  for (const [cache, busy, cfg] of [
    [{}, {}, {}],
    [{ update: OFFER }, { upd: 'down' }, {}],
    [{ update: OFFER }, {}, { autoUpd: false }],
  ]) {
    const rig = makeRig({ cfg, host: () => ({ ok: true }) });
    Object.assign(rig.state.cache, cache);
    Object.assign(rig.state.busy, busy);
    await rig.updates.tryAutoUpdate();
    assert.equal(rig.calls.length, 0);
  }
});

test('which tasks hold an automatic install back', () => {
  const cases = [
    [{}, false],
    [{ health: Promise.resolve() }, false],
    [{ updCheck: true }, false],
    [{ maintState: { running: true } }, true],
    [{ maintState: { running: false } }, false],
    [{ scan: Promise.resolve() }, true],
    [{ junk: true }, true],
    [{ junkPerm: true }, true],
    [{ big: 'search' }, true],
    [{ dns: 'on' }, true],
    [{ speed: true }, true],
    [{ net: true }, true],
    [{ optim: 'off' }, true],
    [{ startup: Promise.resolve() }, true],
  ];
  for (const [busy, want] of cases) assert.equal(longTaskRunning(busy), want, JSON.stringify(Object.keys(busy)));
  assert.equal(retryDelay('en_uso'), 15 * MIN);
  assert.equal(retryDelay('error: en_uso (ventana)'), 15 * MIN);
  assert.equal(retryDelay('no hay una versión nueva para instalar'), 3 * HOUR);
  assert.equal(retryDelay(undefined), 3 * HOUR);
});

test('manual install: states, a failure toast with the host message escaped, one at a time', async () => {
  let fail = null;
  const rig = makeRig({
    host: (n, a) => {
      if (n !== 'update_install') return null;
      assert.deepEqual(a, {});
      if (fail) throw new Error(fail);
      return { ok: true };
    },
  });
  rig.state.cache.update = OFFER;
  fail = 'el archivo descargado no coincide con el original; no se instaló <b>';
  const p = rig.updates.doUpdate();
  assert.equal(rig.state.busy.upd, 'down');
  await rig.updates.doUpdate();
  assert.equal(rig.named('update_install').length, 1);
  await p;
  assert.equal(rig.state.busy.upd, undefined);
  assert.deepEqual(rig.toasts, ['No se pudo actualizar: el archivo descargado no coincide con el original; no se instaló &lt;b&gt;']);
  fail = null;
  await rig.updates.doUpdate();
  assert.equal(rig.state.busy.upd, 'inst');
  assert.equal(rig.clock.pending().length, 0, 'a manual failure schedules nothing');
});

test('switching automatic installs on with a known version tries at once', async () => {
  const rig = makeRig({ cfg: { autoUpd: false }, host: () => ({ ok: true }) });
  rig.updates.setAutoUpd(true);
  assert.equal(rig.calls.length, 0);
  rig.state.cache.update = OFFER;
  rig.updates.setAutoUpd(false);
  assert.equal(rig.state.cfg.autoUpd, false);
  assert.equal(rig.calls.length, 0);
  rig.updates.setAutoUpd(true);
  await rig.clock.settle();
  assert.deepEqual(rig.named('update_install').map((c) => c.args), [{ auto: true }]);
  assert.equal(rig.saves, 4);
});

test('a first run makes one check, 6 s after start', async () => {
  const rig = makeRig({ host: () => ({ available: false }) });
  const t0 = rig.clock.now();
  rig.updates.firstRunCheck();
  await rig.clock.advance(2 * DAY);
  assert.deepEqual(rig.named('update_check').map((c) => c.at - t0), [6000]);
});

test('banner texts by state', () => {
  assert.deepEqual(bannerModel({ version: '1.1.0', notes: 'Arreglos.' }, undefined), {
    title: 'Hay una versión nueva: 1.1.0',
    text: 'Arreglos. No hace falta reinstalar.',
    spinner: false,
  });
  assert.equal(bannerModel({ version: '1.1.0', notes: '' }, undefined).text, 'Mejoras y arreglos. No hace falta reinstalar.');
  assert.equal(bannerModel({ version: '1.1.0', notes: null }, undefined).text, 'Mejoras y arreglos. No hace falta reinstalar.');
  assert.deepEqual(bannerModel({ version: '1.1.0' }, 'down'), { title: 'Hay una versión nueva: 1.1.0', text: 'Descargando y comprobando que sea la original…', spinner: true });
  assert.deepEqual(bannerModel({ version: '1.1.0' }, 'inst'), {
    title: 'Instalando la versión 1.1.0…',
    text: 'El programa se cierra y se vuelve a abrir solo en unos segundos.',
    spinner: true,
  });
});

test('version card text', () => {
  const now = Date.UTC(2025, 5, 15, 15, 0, 0);
  const cases = [
    // [checking, card text, document, running version, expected]
    [true, 'No se pudo revisar ahora (x).', {}, '1.1.0', 'Buscando…'],
    [false, 'No se pudo revisar ahora (x).', {}, '1.1.0', 'No se pudo revisar ahora (x).'],
    [false, '', { updatedTo: '1.1.0', updatedAt: now - HOUR, updatedAuto: true }, '1.1.0', 'Se actualizó solo hoy.'],
    [false, undefined, { updatedTo: '1.1.0', updatedAt: now - HOUR, updatedAuto: false }, '1.1.0', 'Se actualizó hoy.'],
    [false, '', { updatedTo: '1.1.0', updatedAt: Date.UTC(2025, 2, 3, 15, 0, 0), updatedAuto: false }, '1.1.0', `Se actualizó el ${fmtDate(Date.UTC(2025, 2, 3, 15, 0, 0))}.`],
    [false, '', { updatedTo: '1.1.0', updatedAt: now - HOUR }, '1.2.0', 'Tenés la última versión.'],
    [false, '', { updatedTo: '1.1.0' }, '1.1.0', 'Tenés la última versión.'],
  ];
  for (const [checking, msg, cfg, version, want] of cases) assert.equal(versionCardText({ checking, msg, cfg, version, now }), want, want);
});
