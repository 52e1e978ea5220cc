import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createDemoBackend } from '../../../ui/js/demo.js';
import { computeScore } from '../../../ui/js/score.js';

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

test('every script answers a result of its real shape', async () => {
  const d = demo();
  const h = await ps(d, 'health');
  assert.equal(h.ok, true);
  assert.ok(computeScore(h, {}, h.at), 'the sample reading scores');
  for (const k of ['at', 'pc', 'disk', 'sysDrive', 'otherDrives', 'battery', 'av', 'defender', 'lastUpdate', 'rebootPending', 'storageSense', 'fastStartup', 'startupOn', 'startupTotal', 'lastBoot', 'powerScheme']) {
    assert.ok(k in h, `health.${k}`);
  }
  const scan = await ps(d, 'junk_scan');
  assert.deepEqual(scan.cats.map((c) => c.id), ['temp', 'browsers', 'crash', 'dx', 'wintemp', 'wu', 'deliv', 'syswer', 'recycle']);
  const shapes = [
    ['junk_clean', { cats: ['temp', 'wu'] }, ['ok', 'freed', 'total']],
    ['startup_list', {}, ['ok', 'items']],
    ['startup_set', { changes: [{ loc: 'HKCU_Run', name: 'Discord', enable: false }] }, ['ok', 'results']],
    ['bigfiles', {}, ['ok', 'big', 'oldDownloads', 'oldDays']],
    ['recycle', { paths: ['C:\\a'] }, ['ok', 'done', 'failed', 'bytes']],
    ['storagesense', { enable: true }, ['ok', 'enabled']],
    ['procs', {}, ['ok', 'items', 'ramTotal', 'ramUsed', 'cpuTotal']],
    ['proc_close', { name: 'Spotify' }, ['ok', 'remaining']],
    ['optimize', { on: true }, ['ok', 'backup']],
    ['dns_block', { mode: 'get' }, ['ok', 'adapters', 'on', 'any', 'browser', 'win11', 'verified']],
    ['dns_block', { mode: 'bench' }, ['ok', 'current', 'adguard', 'verdict', 'tested']],
    ['dns_block', { mode: 'on' }, ['ok', 'backup', 'done', 'failed', 'dohAdded']],
    ['dns_block', { mode: 'off', backup: [] }, ['ok', 'restored', 'failed']],
    ['net', {}, ['ok', 'checks', 'verdict', 'fixed']],
    ['speedtest', {}, ['ok', 'ping', 'down', 'up', 'at']],
    ['disk_trim', {}, ['ok']],
    ['reboot', {}, ['ok']],
    ['boot', {}, ['ok', 'lastBoot', 'explorerStart', 'fastStartup']],
    ['notify', { title: 't' }, ['ok']],
    ['register', {}, ['ok']],
    ['shop_icon', { url: 'https://x' }, ['ok', 'path']],
    ['clipboard', { path: 'x' }, ['ok']],
    ['update', { mode: 'fetch' }, ['ok', 'body']],
    ['update', { mode: 'download' }, ['ok', 'path', 'sha256', 'bytes']],
  ];
  for (const [name, args, keys] of shapes) {
    const r = await ps(d, name, args);
    assert.deepEqual(Object.keys(r).sort(), [...keys].sort(), `${name} ${JSON.stringify(args)}`);
    assert.equal(r.ok, true, name);
  }
  assert.deepEqual(await ps(d, 'dns_block', { mode: 'x' }), { ok: false, error: 'modo desconocido' });
  assert.deepEqual(await ps(d, 'proc_close', { name: 'explorer' }), { ok: false, error: 'No se puede cerrar este proceso.' });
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
