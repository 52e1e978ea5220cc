import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  newMaint, beginStep, finishSub, endStep, advance, pctWidth, pctLabel, cleanTargets, junkAfterClean, freedBy, heavyOn, recordMaintCleaning,
  maintCaption, maintRows, barLabel, maintFootRight, maintSuggestions, MAINT_CATS,
} from '../../../ui/js/maintenance_model.js';

const MiB = 1048576;
const DAY = 86400000;
const NOW = Date.UTC(2025, 5, 10, 12);
const round2 = (x) => Math.round(x * 100) / 100;
const cat = (id, bytes, admin = false) => ({ id, label: id, admin, bytes, files: 1, partial: false });
/** A row's or label's text with its bold parts marked **so**. */
const flat = (parts) => parts.map((p) => (typeof p === 'string' ? p : `**${p.b}**`)).join('');

test('a step\'s floor and cap as its sub-tasks finish: 3 categories, 1 sub-task, 2 sub-tasks', () => {
  const cases = [
    // [n, [cap, floor] after 0, 1, … finished sub-tasks]
    [3, [[29.33, 0], [62.67, 33.33], [95, 66.67], [100, 100]]],
    [1, [[95, 0], [100, 100]]],
    [2, [[46, 0], [95, 50], [100, 100]]],
    // Many small sub-tasks: never under 8 while the first ones run.
    [20, [[8, 0], [8, 5], [11, 10]]],
  ];
  for (const [n, steps] of cases) {
    const m = newMaint();
    beginStep(m, 'clean', n);
    assert.equal(m.pct, 0);
    steps.forEach(([cap, floor], k) => {
      if (k > 0) finishSub(m);
      assert.deepEqual([round2(m.cap), round2(m.floor)], [cap, floor], `n=${n} after ${k}`);
    });
  }
  // With more than 25 sub-tasks the share minus 4 falls under what is already done: the cap is the floor.
  const m = newMaint();
  beginStep(m, 'clean', 50);
  for (let k = 0; k < 10; k++) finishSub(m);
  assert.deepEqual([m.floor, m.cap], [20, 20]);
});

test('a new run starts at step "scan" with every figure at 0', () => {
  assert.deepEqual(newMaint(), { running: true, step: 'scan', n: 1, k: 0, pct: 0, floor: 0, cap: 0 });
});

test('one frame: catch-up towards the floor, creep towards the cap, a long frame counts 0.1 s', () => {
  const cases = [
    // [pct, floor, cap, dt, expected pct]
    [0, 50, 62, 0.05, 50 * (1 - Math.exp(-0.05 / 0.12))],
    [10, 50, 62, 5, 10 + 40 * (1 - Math.exp(-0.1 / 0.12))],
    [50, 50, 62, 0.05, 50 + 12 * (1 - Math.exp(-0.05 / 3.2))],
    [0, 0, 95, 1, 95 * (1 - Math.exp(-0.1 / 3.2))],
    [62, 50, 62, 0.05, 62],
    [40, 0, 29.33, 0.05, 40],
    // Full bar: the last half percent is not left to the curve.
    [99.6, 100, 100, 0.001, 100],
    [99.4, 100, 100, 0.001, 99.4 + 0.6 * (1 - Math.exp(-0.001 / 0.12))],
    [0, 50, 62, -1, 0],
  ];
  for (const [pct, floor, cap, dt, want] of cases) {
    const m = { pct, floor, cap };
    assert.ok(Math.abs(advance(m, dt) - want) < 1e-9, `pct ${pct}, floor ${floor}, cap ${cap}, dt ${dt}: ${m.pct} != ${want}`);
  }
});

test('a one-sub-task step waits just under its 95 % cap, then reaches 100 quickly once it ends', () => {
  const m = newMaint();
  beginStep(m, 'startup', 1);
  for (let i = 0; i < 3000; i++) advance(m, 0.1);
  assert.ok(m.pct > 94.9 && m.pct <= 95, `waits at ${m.pct}`);
  endStep(m);
  let frames = 0;
  while (m.pct < 100 && frames < 100) {
    advance(m, 1 / 60);
    frames++;
  }
  assert.equal(m.pct, 100);
  assert.ok(frames < 60, `${frames} frames to catch up`);
});

test('bar width with two decimals, labels rounded down', () => {
  assert.equal(pctWidth(29.3349), '29.33%');
  assert.equal(pctLabel(29.999), '29%');
  assert.equal(pctLabel(100), '100%');
  assert.equal(pctWidth(-3), '0.00%');
});

test('the categories cleaned: the user\'s own with something measured, in their fixed order', () => {
  const cases = [
    [{ ok: true, cats: [cat('dx', 5), cat('browsers', 7), cat('temp', 1), cat('crash', 2), cat('wu', 9, true), cat('recycle', 9)] }, ['temp', 'browsers', 'crash', 'dx']],
    [{ ok: true, cats: [cat('temp', 0), cat('browsers', 7), cat('crash', '12'), cat('dx', -4)] }, ['browsers', 'crash']],
    [{ ok: true, cats: [cat('temp', 0), cat('browsers', 0), cat('crash', 0), cat('dx', 0), cat('wintemp', 5e9, true)] }, []],
    [{ ok: false, error: 'x' }, []],
    [{ ok: true, cats: 'temp' }, []],
    [null, []],
    [{ ok: true, cats: [null, 7, cat('recycle', 50), cat('temp', 3)] }, ['temp']],
  ];
  for (const [scan, want] of cases) assert.deepEqual(cleanTargets(scan), want, JSON.stringify(scan));
  assert.deepEqual(MAINT_CATS, ['temp', 'browsers', 'crash', 'dx']);
});

test('junk left after the cleaning: unfreed user junk plus Windows\' own, never the Recycle Bin', () => {
  const scan = { ok: true, cats: [cat('temp', 300), cat('browsers', 200), cat('crash', 0), cat('dx', 10), cat('wintemp', 40, true), cat('wu', 1000, true), cat('recycle', 5000)] };
  const cases = [
    [scan, 510, { scanned: 510, adminBytes: 1040, junkLeft: 1040 }],
    [scan, 400, { scanned: 510, adminBytes: 1040, junkLeft: 1150 }],
    // A cleaning may free more than measured (files that arrived after the scan): not below Windows' own.
    [scan, 900, { scanned: 510, adminBytes: 1040, junkLeft: 1040 }],
    [{ ok: true, cats: [] }, 0, { scanned: 0, adminBytes: 0, junkLeft: 0 }],
    // A failed scan measured nothing: the stored figure is not replaced by a made-up 0.
    [{ ok: false, error: 'x' }, 0, { scanned: 0, adminBytes: 0, junkLeft: null }],
    [{ ok: false, error: 'x', rejected: true }, 0, { scanned: 0, adminBytes: 0, junkLeft: null }],
  ];
  for (const [s, freed, want] of cases) assert.deepEqual(junkAfterClean(s, freed), want);
});

test('what a cleaning answer freed, startup programs that are heavy and on, and the statistics', () => {
  for (const [r, want] of [[{ ok: true, total: 1234 }, 1234], [{ ok: true }, 0], [{ ok: false, error: 'x' }, 0], [null, 0], [{ total: -5 }, 0], [{ total: '77' }, 77], [{ total: 'NaN' }, 0]]) {
    assert.equal(freedBy(r), want, JSON.stringify(r));
  }
  const items = [
    { enabled: true, impact: 'alto' },
    { enabled: true, impact: 'alto' },
    { enabled: false, impact: 'alto' },
    { enabled: true, impact: 'sistema' },
    { enabled: 'true', impact: 'alto' },
    null,
  ];
  assert.equal(heavyOn(items), 2);
  assert.equal(heavyOn(undefined), 0);
  const cfg = { stats: { freedBytes: 100, cleanCount: 2, lastScore: 70 } };
  recordMaintCleaning(cfg, 50);
  assert.deepEqual(cfg.stats, { freedBytes: 150, cleanCount: 3, lastScore: 70 });
  const fresh = {};
  recordMaintCleaning(fresh, 0);
  assert.deepEqual(fresh.stats, { freedBytes: 0, cleanCount: 1 });
});

test('the list, caption and bar before and while running', () => {
  assert.equal(maintCaption(undefined), 'Qué hace el mantenimiento');
  assert.deepEqual(maintRows(undefined).map((r) => [r.mark, flat(r.text)]), [
    ['num', 'Revisa el estado de la PC'],
    ['num', 'Libera temporales y caché'],
    ['num', 'Revisa los programas que arrancan solos'],
    ['num', 'Recalcula el puntaje'],
  ]);
  const m = newMaint();
  beginStep(m, 'clean', 3);
  m.pct = 42.99;
  assert.equal(maintCaption(m), 'Haciendo mantenimiento…');
  assert.deepEqual(maintRows(m).map((r) => [r.mark, flat(r.text)]), [
    ['done', 'Revisando el estado de la PC'],
    ['now', 'Liberando temporales y caché'],
    ['later', 'Revisando programas al iniciar'],
    ['later', 'Calculando el nuevo puntaje'],
  ]);
  assert.equal(flat(barLabel(m)), 'Paso 2 de 4 · **42%**');
  beginStep(m, 'final', 2);
  assert.deepEqual(maintRows(m).map((r) => r.mark), ['done', 'done', 'done', 'now']);
  assert.equal(flat(barLabel(m)), 'Paso 4 de 4 · **0%**');
});

test('the list after a run', () => {
  const after = (result) => ({ running: false, step: 'final', result });
  const base = { freed: 1610612736, heavyOn: 0, adminBytes: 0, browsersOpen: [], scoreBefore: 71, scoreAfter: 78 };
  const cases = [
    [{}, ['Estado revisado', 'Liberaste **1,5 GB**', 'Programas al iniciar en orden', 'Puntaje **71 → 78**'], ['done', 'done', 'done', 'done']],
    [{ freed: 0, heavyOn: 1, scoreBefore: 78, scoreAfter: 78 }, ['Estado revisado', 'No había temporales para borrar', '1 programa pesado arranca solo', 'Puntaje **78**'], ['done', 'done', 'warn', 'done']],
    [{ heavyOn: 6, scoreBefore: null }, [null, null, '6 programas pesados arrancan solos', 'Puntaje **78**']],
    [{ scoreBefore: 71, scoreAfter: null }, [null, null, null, 'Puntaje **—**']],
    [{ scoreBefore: null, scoreAfter: null }, [null, null, null, 'Puntaje **—**']],
  ];
  for (const [change, texts, marks] of cases) {
    const m = after({ ...base, ...change });
    const rows = maintRows(m);
    texts.forEach((t, i) => t !== null && assert.equal(flat(rows[i].text), t, JSON.stringify(change)));
    if (marks) assert.deepEqual(rows.map((r) => r.mark), marks);
    assert.deepEqual(rows[2].go, rows[2].mark === 'warn' ? { page: 'arranque', label: 'Revisar' } : undefined);
    assert.equal(maintCaption(m), 'Mantenimiento listo');
  }
});

test('footer right end in each phase', () => {
  assert.deepEqual(maintFootRight(undefined, {}, NOW), { text: 'Tarda menos de un minuto' });
  assert.deepEqual(maintFootRight(undefined, { lastMaint: NOW - 3 * DAY }, NOW), { text: 'Último: hace 3 días' });
  assert.deepEqual(maintFootRight(newMaint(), { lastMaint: NOW }, NOW), { text: 'Podés seguir usando la PC' });
  assert.deepEqual(maintFootRight({ running: false, result: { freed: 0 } }, { lastMaint: NOW }, NOW), { link: 'Listo' });
  // A run that failed left no result: the card is as before any run.
  assert.deepEqual(maintFootRight({ running: false }, { lastMaint: NOW - DAY }, NOW), { text: 'Último: ayer' });
});

test('suggestions: Windows\' own junk above 200 000 000 bytes, an open browser, in that order', () => {
  const after = (r) => ({ running: false, result: { freed: 0, heavyOn: 0, adminBytes: 0, browsersOpen: [], scoreBefore: 1, scoreAfter: 1, ...r } });
  const view = (m) => maintSuggestions(m).map((s) => [s.title, s.text, s.button || null]);
  const ADMIN = ['Hay 238 MB más en archivos de Windows', 'Se limpian con tu permiso, desde Liberar espacio.', 'Ver'];
  const BROWSER = ['Tenías el navegador abierto', 'Cerralo y repetí el mantenimiento para liberar un poco más.', null];
  const cases = [
    [{ adminBytes: 250000000 }, [ADMIN]],
    [{ adminBytes: 200000000 }, []],
    [{ adminBytes: 200000001 }, [['Hay 191 MB más en archivos de Windows', ADMIN[1], 'Ver']]],
    [{ browsersOpen: ['chrome'] }, [BROWSER]],
    [{ adminBytes: 250000000, browsersOpen: ['msedge', 'firefox'] }, [ADMIN, BROWSER]],
    [{ browsersOpen: 'chrome' }, []],
  ];
  for (const [r, want] of cases) assert.deepEqual(view(after(r)), want, JSON.stringify(r));
  assert.deepEqual(maintSuggestions(undefined), []);
  const running = newMaint();
  running.result = { adminBytes: 5e9, browsersOpen: ['chrome'] };
  assert.deepEqual(maintSuggestions(running), [], 'nothing while a run goes on');
});
