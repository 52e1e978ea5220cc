// The demo machine behind "Salud" and "Velocidad de internet": what it plays so that every branch
// of the two screens can be reached without Windows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createDemoBackend } from '../../../ui/js/demo.js';

const ps = (d, name, args = {}) => d.call('ps', { name, args });
const demo = () => createDemoBackend({ storage: null, delayScale: 0 });

// The connection check's verdict order, applied to the checks an answer carries: the demo's
// verdict must be the one the real script would draw from them.
function verdictOf(c) {
  if (!c.adapter) return 'noadapter';
  if (!c.router && !c.internet) return 'norouter';
  if (!c.internet && !c.web) return 'nointernet';
  if (!c.dns) return 'dns';
  if (!c.web) return 'web';
  return 'ok';
}

test('each network state answers checks that give its own verdict', async () => {
  const d = demo();
  for (const v of ['ok', 'noadapter', 'norouter', 'nointernet', 'dns', 'web']) {
    d.state.netVerdict = v;
    const r = await ps(d, 'net');
    assert.equal(r.verdict, v);
    assert.equal(verdictOf(r.checks), v, `${v}: ${JSON.stringify(r.checks)}`);
    assert.deepEqual(r.fixed, []);
  }
  d.state.netCable = true;
  d.state.netVerdict = 'ok';
  assert.equal((await ps(d, 'net')).checks.adapter.wifi, false);
});

test('a DNS flush mends a name-resolution fault and nothing else', async () => {
  const d = demo();
  d.state.netVerdict = 'dns';
  let r = await ps(d, 'net', { fix: true });
  assert.deepEqual([r.verdict, r.fixed], ['ok', ['dns']]);
  d.state.netVerdict = 'nointernet';
  r = await ps(d, 'net', { fix: true });
  assert.deepEqual([r.verdict, r.fixed], ['nointernet', ['dns']]);
});

test('speed tests answer the sample, or what a test set, dated at the end of the run; a failure carries no date', async () => {
  const d = createDemoBackend({ storage: null, delayScale: 0, now: () => 1234 });
  assert.deepEqual(await ps(d, 'speedtest'), { ok: true, ping: 18, down: 87.4, up: 9.6, at: 1234 });
  d.state.speed = { ok: true, down: -1, up: 3.2, ping: 40 };
  assert.deepEqual(await ps(d, 'speedtest'), { ok: true, down: -1, up: 3.2, ping: 40, at: 1234 });
  d.state.speed = { ok: false, error: 'sin conexión con el servidor de prueba' };
  assert.deepEqual(await ps(d, 'speedtest'), { ok: false, error: 'sin conexión con el servidor de prueba' });
});

test('the health reading takes the fields a test sets over the sample', async () => {
  const d = demo();
  d.state.healthOver = { battery: null, disk: { name: 'X', media: 'HDD', health: 'Unhealthy', bus: 'SATA', sizeBytes: 1 } };
  const h = await ps(d, 'health');
  assert.equal(h.battery, null);
  assert.equal(h.disk.health, 'Unhealthy');
  assert.equal(h.pc.maker, 'Lenovo');
});
