import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createDemoBackend } from '../../../ui/js/demo.js';
import { computeScore } from '../../../ui/js/score.js';
import { shippedScripts } from '../support/script_results.js';

function memStorage() {
  const m = new Map();
  return { getItem: (k) => (m.has(k) ? m.get(k) : null), setItem: (k, v) => m.set(k, String(v)), raw: m };
}

function demo(storage = memStorage()) {
  return createDemoBackend({ storage, delayScale: 0 });
}

const ps = (d, name, args = {}) => d.call('ps', { name, args });

test('settings live in localStorage under kx-demo, without the ID digits', async () => {
  const storage = memStorage();
  const d = demo(storage);
  assert.equal(await d.call('config_get'), null);
  await d.call('config_set', { cfg: { mode: 'cliente', dni4: '1234', order: '55' } });
  assert.deepEqual(JSON.parse(storage.raw.get('kx-demo')), { mode: 'cliente', order: '55' });
  assert.deepEqual(await demo(storage).call('config_get'), { mode: 'cliente', order: '55' });
});

const shipped = shippedScripts();

// Arguments under which each script succeeds; the rest succeed without any.
const OK_ARGS = {
  shop_icon: { url: 'https://example.invalid/' },
  verify: { url: 'https://example.invalid/api/verificar-orden', order: '4521', dni: '1234' },
  storagesense: { enable: true },
  proc_close: { name: 'Spotify' },
};

const keysOf = (o) => Object.keys(o).sort();
const member = (v) => (Array.isArray(v) ? v[0] : v);

test('the demo answers each script the product ships with one of that script\'s own success shapes', async () => {
  // The reader must find what it looks for, or this test would compare nothing.
  assert.ok(shipped.length >= 10, `${shipped.length} scripts found in ps/`);
  for (const s of shipped) assert.ok(s.shapes.length > 0, `${s.name}: no success result found`);
  assert.ok(shipped.find((s) => s.name === 'health').shapes[0].pc.includes('ramUsedPct'), 'members of $pc are read');

  const d = demo();
  for (const { name, shapes } of shipped) {
    const r = await ps(d, name, OK_ARGS[name] || {});
    assert.ok(r && r.ok === true, `${name} answers ok`);
    const same = shapes.find((sh) => JSON.stringify(keysOf(sh)) === JSON.stringify(keysOf(r)));
    assert.ok(same, `${name}: demo ${JSON.stringify(keysOf(r))}, script ${shapes.map((sh) => JSON.stringify(keysOf(sh))).join(' or ')}`);
    for (const [k, members] of Object.entries(same)) {
      const v = member(r[k]);
      if (!members || !v || typeof v !== 'object') continue;
      assert.deepEqual(keysOf(v), members, `${name}.${k}`);
    }
  }
});

test('every script the page runs has a demo answer, the ones still to be written included', async () => {
  const d = demo();
  const pageRuns = ['health', 'junk_scan', 'junk_clean', 'startup_list', 'startup_set', 'bigfiles', 'recycle', 'storagesense', 'procs', 'proc_close', 'optimize', 'dns_block',
    'net', 'speedtest', 'disk_trim', 'reboot', 'boot', 'notify', 'register', 'shop_icon', 'verify', 'clipboard'];
  for (const name of pageRuns) {
    const r = await ps(d, name, OK_ARGS[name] || {});
    assert.equal(r !== null && typeof r === 'object' && typeof r.ok, 'boolean', name);
  }
  const admin = await d.call('ps_admin', { name: 'junk_clean_admin', args: { cats: ['wu'] } });
  assert.equal(admin.ok, true);
  assert.equal(await ps(d, 'no_such_script'), null, 'an unknown name gets nothing, as from a host that lacks it');
  const scan = await ps(d, 'junk_scan');
  assert.deepEqual(scan.cats.map((c) => c.id), ['temp', 'browsers', 'crash', 'dx', 'wintemp', 'wu', 'deliv', 'syswer', 'recycle']);
  assert.deepEqual(await ps(d, 'dns_block', { mode: 'x' }), { ok: false, error: 'modo desconocido' });
  assert.deepEqual(await ps(d, 'proc_close', { name: 'explorer' }), { ok: false, error: 'No se puede cerrar este proceso.' });
  const h = await ps(d, 'health');
  assert.ok(computeScore(h, {}, h.at), 'the sample reading scores');
});

test('the demo machine remembers what was changed', async () => {
  const d = demo();
  const before = (await ps(d, 'health')).startupOn;
  await ps(d, 'startup_set', { changes: [{ loc: 'HKCU_Run', name: 'Discord', enable: false }] });
  assert.equal((await ps(d, 'health')).startupOn, before - 1);
  const freed = await ps(d, 'junk_clean', { cats: ['temp'] });
  assert.ok(freed.total > 0);
  const scan = await ps(d, 'junk_scan');
  assert.equal(scan.cats.find((c) => c.id === 'temp').bytes, 0);
  assert.equal((await d.call('ps_admin', { name: 'junk_clean_admin', args: { cats: ['temp'] } })).total, 0);
});

test('the order check plays the three answers of the shop', async () => {
  const d = demo();
  const url = 'https://example.invalid/api/verificar-orden';
  assert.equal((await ps(d, 'verify', { url, order: '4521', dni: '1234' })).valido, true);
  assert.deepEqual(await ps(d, 'verify', { url, order: '4521', dni: '0000' }), { ok: true, valido: false });
  assert.deepEqual(await ps(d, 'verify', { url, order: '0452', dni: '1234' }), { ok: false, error: 'sin conexión con Vorquel' });
  assert.deepEqual(await ps(d, 'verify', { url: 'http://x', order: '4521', dni: '1234' }), { ok: false, error: 'config' });
});

test('host commands: window flags, tray model, update offer and null for the rest', async () => {
  const d = demo();
  assert.equal(await d.call('win_toggle_max'), true);
  assert.equal(await d.call('win_is_max'), true);
  assert.equal(await d.call('win_toggle_max'), false);
  await d.call('set_tray', { color: 'red', tip: 'x' });
  assert.deepEqual(d.state.tray, { color: 'red', tip: 'x' });
  assert.equal((await d.call('update_check')).available, true);
  assert.equal(await d.call('take_page'), null);
  assert.equal(await d.call('quit'), null);
  assert.ok((await d.call('save_png', { b64: 'x', name: '../a b' })).endsWith('\\Vorquel\\ab.png'));
  const ai = await d.call('app_info');
  assert.deepEqual(Object.keys(ai).sort(), ['aumid', 'exe', 'icon', 'launchedAtLogin', 'shopIcon', 'version']);
});
