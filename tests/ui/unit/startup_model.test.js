import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  shownState, sortItems, recommended, recommendationText, planToggle, pendingChanges, applyResults, doneText, bootCard, pendingText,
} from '../../../ui/js/startup_model.js';
import { computeScore } from '../../../ui/js/score.js';

function item(label, { enabled = true, impact = 'normal', scope = 'user', loc = scope === 'machine' ? 'HKLM_Run' : 'HKCU_Run' } = {}) {
  return { id: `${loc}|${label}`, loc, scope, name: label, label, enabled, impact };
}

test('list order: enabled first, then heavy, then label in Spanish order; pending states never reorder', () => {
  const items = [
    item('Zoom', { enabled: false, impact: 'alto' }),
    item('ñandú', { impact: 'normal' }),
    item('Ábaco', { impact: 'normal' }),
    item('Steam', { impact: 'alto' }),
    item('Nube', { impact: 'normal' }),
    item('discord', { impact: 'alto' }),
    item('Apagado', { enabled: false }),
  ];
  assert.deepEqual(sortItems(items).map((i) => i.label), ['discord', 'Steam', 'Ábaco', 'Nube', 'ñandú', 'Zoom', 'Apagado']);
  const pending = { 'HKCU_Run|Steam': false };
  assert.equal(sortItems(items)[1].label, 'Steam', 'still among the enabled');
  assert.equal(shownState(items[3], pending), false);
  assert.equal(shownState(items[0], {}), false);
  assert.equal(shownState(items[0], { 'HKCU_Run|Zoom': true }), true);
});

test('recommendation: heavy programs shown on, four labels then "…", singular and plural', () => {
  const heavy = (n) => Array.from({ length: n }, (_, k) => item(`P${k + 1}`, { impact: 'alto' }));
  const cases = [
    [0, null],
    [1, { head: '1 programa pesado arranca solo', names: 'P1. Abrilos vos cuando los necesites.' }],
    [4, { head: '4 programas pesados arrancan solo', names: 'P1, P2, P3, P4. Abrilos vos cuando los necesites.' }],
    [5, { head: '5 programas pesados arrancan solo', names: 'P1, P2, P3, P4…. Abrilos vos cuando los necesites.' }],
    [6, { head: '6 programas pesados arrancan solo', names: 'P1, P2, P3, P4…. Abrilos vos cuando los necesites.' }],
  ];
  for (const [n, want] of cases) assert.deepEqual(recommendationText(recommended(heavy(n))), want, `${n} heavy`);

  const mixed = [item('Off', { impact: 'alto', enabled: false }), item('Sys', { impact: 'sistema' }), item('Pend', { impact: 'alto', scope: 'machine' }), item('On', { impact: 'alto' })];
  assert.deepEqual(recommended(mixed).map((i) => i.label), ['On', 'Pend']);
  assert.deepEqual(recommended(mixed, { 'HKLM_Run|Pend': false }).map((i) => i.label), ['On'], 'a pending switch-off is no longer recommended');
  assert.deepEqual(recommended(mixed, { 'HKCU_Run|Off': true }).map((i) => i.label), ['On', 'Pend', 'Off'], 'the shown state counts, in list order');
});

test('switching: user programs that really change go at once; machine ones wait, and going back leaves nothing pending', () => {
  const u = item('User');
  const uOff = item('UserOff', { enabled: false });
  const m = item('Machine', { scope: 'machine' });
  const pending = {};
  assert.deepEqual(planToggle([u, uOff, m], false, pending), [{ loc: 'HKCU_Run', name: 'User', enable: false }]);
  assert.deepEqual(pending, { 'HKLM_Run|Machine': false });
  assert.deepEqual(planToggle([m], true, pending), []);
  assert.deepEqual(pending, {}, 'off and on again: no pending change');
  planToggle([m], false, pending);
  assert.deepEqual(pendingChanges([u, m], pending), [{ loc: 'HKLM_Run', name: 'Machine', enable: false }]);
  assert.deepEqual(pendingChanges([u], pending), [], 'a program gone from the list is not sent');
  assert.equal(pendingText(1), '1 cambio necesita permiso de Windows');
  assert.equal(pendingText(2), '2 cambios necesitan permiso de Windows');
});

function machineCfg(over = {}) {
  return {
    health: { pc: {}, startupOn: 9, sysDrive: {}, av: [] },
    bootHistory: [{ at: 1, sec: 50, boot: 1 }, { at: 2, sec: 44, boot: 2 }],
    ...over,
  };
}

test('answers of startup_set: net change, statistics never below 0, startupOn and the score follow', () => {
  const items = [item('A'), item('B'), item('C', { enabled: false })];
  const cfg = machineCfg({ stats: { startupDisabled: 0 } });
  const before = computeScore(cfg.health, cfg).total;
  const r = applyResults(
    { ok: true, results: [{ id: 'HKCU_Run|A', ok: true, enabled: false }, { id: 'HKCU_Run|B', ok: true, enabled: false }, { id: 'HKCU_Run|C', ok: true, enabled: false }] },
    items,
    cfg,
  );
  assert.equal(r.net, 2, 'C was already off: not counted');
  assert.deepEqual(r.failures, []);
  assert.equal(cfg.stats.startupDisabled, 2);
  assert.equal(cfg.health.startupOn, 0);
  assert.equal(cfg.stats.lastScore, r.score.total);
  assert.ok(r.score.total > before);
  assert.equal(doneText(r.net), 'Listo. 2 programas menos al iniciar.');
  assert.equal(doneText(1), 'Listo. 1 programa menos al iniciar.');

  // Switched on again: −1 each, and the statistic stops at 0 rather than going negative.
  const cfg2 = machineCfg({ stats: { startupDisabled: 1 } });
  const r2 = applyResults({ ok: true, results: [{ id: 'HKCU_Run|A', ok: true, enabled: true }, { id: 'HKCU_Run|B', ok: true, enabled: true }] }, items, cfg2);
  assert.equal(r2.net, -2);
  assert.equal(cfg2.stats.startupDisabled, 0);
  assert.equal(doneText(r2.net), null);
});

test('failures: each refused change is its own toast text, a whole failed call is one, and nothing is counted', () => {
  const items = [item('A'), item('B')];
  const cfg = machineCfg();
  const r = applyResults({ ok: true, results: [{ id: 'HKCU_Run|A', ok: false, error: 'Acceso denegado.' }, { id: 'HKCU_Run|X', ok: false }] }, items, cfg);
  assert.deepEqual(r.failures, ['No se pudo cambiar: Acceso denegado.', 'No se pudo cambiar: HKCU_Run|X']);
  assert.equal(r.net, 0);
  assert.equal(items[0].enabled, true);
  assert.deepEqual(Object.keys(cfg).sort(), ['bootHistory', 'health'], 'a change that did not happen touches nothing');
  for (const whole of [{ ok: false, error: 'se cortó' }, null, { ok: true }]) {
    const f = applyResults(whole, items, machineCfg());
    assert.equal(f.failures.length, 1);
    assert.equal(f.net, 0);
  }
});

test('bootBaseline: fixed by the first effective change with a measurement, never moved later', () => {
  const items = [item('A'), item('B'), item('C')];
  const off = (id) => ({ ok: true, results: [{ id: `HKCU_Run|${id}`, ok: true, enabled: false }] });
  const cfg = machineCfg({ bootHistory: [] });
  applyResults(off('A'), items, cfg);
  assert.equal(cfg.bootBaseline, undefined, 'no measurement: nothing to fix yet');
  cfg.bootHistory.push({ at: 3, sec: 52, boot: 3 });
  applyResults({ ok: true, results: [{ id: 'HKCU_Run|A', ok: true, enabled: false }] }, items, cfg);
  assert.equal(cfg.bootBaseline, undefined, 'an answer that changes nothing is not effective');
  applyResults(off('B'), items, cfg);
  assert.equal(cfg.bootBaseline, 52);
  cfg.bootHistory.push({ at: 4, sec: 30, boot: 4 });
  applyResults(off('C'), items, cfg);
  assert.equal(cfg.bootBaseline, 52);
  const keep0 = machineCfg({ bootBaseline: 0 });
  applyResults(off('X'), [item('X')], keep0);
  assert.equal(keep0.bootBaseline, 0, 'a stored 0 is a value too');
});

test('boot card: measured, compared with the baseline, or how to get a measurement', () => {
  const hist = [{ at: 5, sec: 40, boot: 1 }];
  assert.deepEqual(bootCard({ bootHistory: hist }), { measured: true, sec: 40, at: 5, compare: null });
  assert.equal(bootCard({ bootHistory: hist, bootBaseline: 40 }).compare, null, 'same as the baseline: no comparison');
  assert.deepEqual(bootCard({ bootHistory: hist, bootBaseline: 55 }).compare, { before: 55, now: 40, better: true });
  assert.deepEqual(bootCard({ bootHistory: hist, bootBaseline: 35 }).compare, { before: 35, now: 40, better: false });
  assert.deepEqual(bootCard({ autostart: false }), { measured: false, big: 'Se mide en el próximo inicio', askAutostart: true });
  assert.equal(bootCard({}).askAutostart, false, 'autostart unset counts as on');
});
