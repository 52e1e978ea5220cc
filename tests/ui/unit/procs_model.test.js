import { test } from 'node:test';
import assert from 'node:assert/strict';
import { level, meters, rows, stillOpen, closeToast, nextDelay } from '../../../ui/js/procs_model.js';

const GiB = 1073741824;

test('meter colours: bad from 90, warn from 75, ok below', () => {
  for (const [v, want] of [[0, 'ok'], [74, 'ok'], [75, 'warn'], [89, 'warn'], [90, 'bad'], [100, 'bad']]) assert.equal(level(v), want, String(v));
});

test('meters: "…" before the first reading, then percentage, bar and sizes', () => {
  assert.deepEqual(meters(null), { ram: null, cpu: null });
  const m = meters({ ok: true, ramTotal: 8 * GiB, ramUsed: 6 * GiB + 0.4 * GiB, cpuTotal: 91 });
  assert.deepEqual(m.ram, { value: '80% en uso', fill: 80, level: 'warn', line: '6,4 GB de 8 GB' });
  assert.deepEqual(m.cpu, { value: '91%', fill: 91, level: 'bad', line: 'uso total' });
  assert.equal(meters({ ok: true, ramTotal: 0, ramUsed: 0, cpuTotal: 3 }).ram, null, 'no total: no division by zero');
});

test('rows: script order, ".exe", process count above 1, memory and the CPU share in es-AR', () => {
  const r = rows({
    items: [
      { name: 'chrome', label: 'Google Chrome', mem: 1.5 * GiB, cpu: 12.25, count: 23, system: false, icon: 'AAA' },
      { name: 'svchost', label: '', mem: 145752064, cpu: 0.04, count: 1, system: true, icon: null },
    ],
  });
  assert.deepEqual(r, [
    { name: 'chrome', label: 'Google Chrome', system: false, icon: 'AAA', sub: 'chrome.exe · 23 procesos', mem: '1,5 GB', cpu: '12,3% CPU' },
    { name: 'svchost', label: 'svchost', system: true, icon: null, sub: 'svchost.exe', mem: '139 MB', cpu: '0,0% CPU' },
  ]);
  assert.deepEqual(rows({ ok: true }), []);
});

test('closing: force is offered only for an ok answer with processes left; the toast of each end', () => {
  const cases = [
    [{ ok: true, remaining: 0 }, false, 'Spotify se cerró.'],
    [{ ok: true }, false, 'Spotify se cerró.'],
    [{ ok: true, remaining: 2 }, true, 'No se pudo cerrar.'],
    [{ ok: false, error: 'No se puede cerrar este proceso.' }, false, 'No se puede cerrar este proceso.'],
    [null, false, 'No se pudo cerrar.'],
    [{ ok: false }, false, 'No se pudo cerrar.'],
  ];
  for (const [r, force, text] of cases) {
    assert.equal(stillOpen(r), force, JSON.stringify(r));
    assert.equal(closeToast('Spotify', r), text, JSON.stringify(r));
  }
  assert.equal(closeToast('<b>&', { ok: true, remaining: 0 }), '&lt;b&gt;&amp; se cerró.');
  assert.equal(closeToast('x', { ok: false, error: '<i>' }), '&lt;i&gt;');
});

test('refresh pace: 50 ms before the first reading, 5 s after', () => {
  assert.equal(nextDelay(undefined), 50);
  assert.equal(nextDelay({ ok: true, items: [] }), 5000);
});
