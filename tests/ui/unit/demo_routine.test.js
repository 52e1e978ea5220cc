import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createDemoBackend } from '../../../ui/js/demo.js';

function memoryStorage() {
  const m = new Map();
  return { getItem: (k) => (m.has(k) ? m.get(k) : null), setItem: (k, v) => m.set(k, String(v)) };
}

test('demo installs as the host does: an automatic install waits until the window is out of sight', async () => {
  for (const [win, auto, want] of [
    [{}, true, 'en_uso'],
    [{}, undefined, 'ok'],
    [{ hidden: true }, true, 'ok'],
    [{ minimized: true }, true, 'ok'],
  ]) {
    const d = createDemoBackend({ storage: memoryStorage() });
    Object.assign(d.state, win);
    const got = await d.call('update_install', auto === undefined ? {} : { auto }).then(
      (r) => (r && r.ok === true ? 'ok' : JSON.stringify(r)),
      (e) => e.message,
    );
    assert.equal(got, want, JSON.stringify([win, auto]));
  }
});

test('demo release check and boot facts follow what a test sets', async () => {
  const d = createDemoBackend({ storage: memoryStorage() });
  const offer = await d.call('update_check');
  assert.deepEqual(Object.keys(offer).sort(), ['available', 'current', 'date', 'notes', 'version']);
  d.state.upd.checkError = 'sin conexión';
  await assert.rejects(d.call('update_check'), /sin conexión/);
  d.state.upd.installError = 'no se pudo descargar';
  await assert.rejects(d.call('update_install', {}), /no se pudo descargar/);
  const b = await d.call('boot_info');
  assert.deepEqual(Object.keys(b).sort(), ['appStartMs', 'launchedAtLogin', 'readyMs', 'timedOut']);
  d.state.upd.boot = { launchedAtLogin: true, appStartMs: 1, readyMs: 2, timedOut: false };
  assert.equal((await d.call('boot_info')).readyMs, 2);
});
