import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  TOAST, wantedPowerMode, isLaptop, storedScheme, revertArgs, failureOf, applyOptimized, applyReverted, heroModel, whatItDoes,
} from '../../../ui/js/optimize_model.js';

const PLAN = '381b4222-f694-41f0-9685-ff5bb260df2e';

test('the plan the page asks for: max while on, normal for a laptop on battery with automatic switching', () => {
  const rows = [
    // [optimizado, autoPerf, power, mode]
    [true, undefined, { ac: true, hasBattery: false }, 'max'], // desktop
    [true, undefined, { ac: false, hasBattery: false }, 'max'], // no battery: whatever the mains says
    [true, undefined, { ac: true, hasBattery: true }, 'max'], // laptop plugged in
    [true, undefined, { ac: false, hasBattery: true }, 'normal'], // laptop on battery, automatic (absent counts as on)
    [true, true, { ac: false, hasBattery: true }, 'normal'],
    [true, false, { ac: false, hasBattery: true }, 'max'], // automatic switched off: always max
    [true, undefined, { ac: null, hasBattery: true }, 'max'], // mains undetermined counts as plugged in
    [true, undefined, null, 'max'], // no reading: unknown, as plugged in
    [true, 'no', { ac: false, hasBattery: true }, 'normal'], // only the boolean false turns automatic off
    [false, undefined, { ac: true, hasBattery: false }, 'normal'],
    [undefined, false, { ac: true, hasBattery: false }, 'normal'],
    ['true', false, { ac: true, hasBattery: false }, 'normal'], // only the boolean true is on
  ];
  for (const [optimizado, autoPerf, power, mode] of rows) {
    assert.equal(wantedPowerMode({ optimizado, autoPerf }, power), mode, JSON.stringify([optimizado, autoPerf, power]));
  }
});

test('a laptop is a battery from the host or the stored reading\'s word', () => {
  assert.equal(isLaptop({ hasBattery: true }, null), true);
  assert.equal(isLaptop({ hasBattery: false }, { pc: { isLaptop: true } }), true);
  assert.equal(isLaptop(null, { pc: { isLaptop: true } }), true);
  assert.equal(isLaptop({ hasBattery: false }, { pc: { isLaptop: false } }), false);
  assert.equal(isLaptop(null, null), false);
  assert.equal(isLaptop(null, { pc: null }), false);
});

test('the stored copy handed back: an object or null; its plan only when it is text', () => {
  const copy = { values: [{ p: 'x', n: 'y', k: 'DWord', exists: false, v: null }], powerScheme: PLAN, at: 1 };
  assert.deepEqual(revertArgs({ optBackup: copy }), { on: false, backup: copy });
  assert.equal(storedScheme({ optBackup: copy }), PLAN);
  for (const optBackup of [undefined, null, 'texto', [copy], 5]) {
    assert.deepEqual(revertArgs({ optBackup }), { on: false, backup: null }, String(optBackup));
    assert.equal(storedScheme({ optBackup }), null);
  }
  // A plan of another kind would make the host refuse the switch back.
  for (const powerScheme of [null, 42, { id: PLAN }, undefined]) assert.equal(storedScheme({ optBackup: { powerScheme } }), null);
});

test('a result without ok true is a failure, with its text or "sin respuesta"', () => {
  assert.equal(failureOf({ ok: true }), null);
  assert.equal(failureOf({ ok: false, error: 'Acceso denegado' }), 'Acceso denegado');
  for (const r of [null, undefined, {}, { ok: 'true' }, { ok: false }, { ok: false, error: '' }, { ok: false, error: 3 }]) {
    assert.equal(failureOf(r), 'sin respuesta', JSON.stringify(r));
  }
});

test('the first copy stays: a second activation (also after a failed revert) never replaces it', () => {
  const first = { values: [], powerScheme: PLAN, at: 1 };
  const second = { values: [], powerScheme: '8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c', at: 2 };
  const cfg = { stats: { freedBytes: 5 } };
  applyOptimized(cfg, { ok: true, backup: first }, 100);
  assert.deepEqual(cfg, { optBackup: first, optimizado: true, lastMaint: 100, stats: { freedBytes: 5, optimizedAt: 100 } });
  applyOptimized(cfg, { ok: true, backup: second }, 200);
  assert.equal(cfg.optBackup, first);
  assert.deepEqual([cfg.lastMaint, cfg.stats.optimizedAt], [200, 200]);

  // A stored value that is no copy at all is replaced by the first real one.
  const odd = { optBackup: 'roto' };
  applyOptimized(odd, { ok: true, backup: first }, 1);
  assert.equal(odd.optBackup, first);
  const none = {};
  applyOptimized(none, { ok: true }, 1);
  assert.equal(Object.hasOwn(none, 'optBackup'), false, 'no copy in the result, none stored');
  assert.deepEqual(none.stats, { optimizedAt: 1 });
});

test('a revert clears the mode, drops the copy and answers the plan to return to', () => {
  const cfg = { optimizado: true, optBackup: { powerScheme: PLAN }, autoPerf: false };
  assert.equal(applyReverted(cfg), PLAN);
  assert.deepEqual(cfg, { optimizado: false, autoPerf: false });
  assert.equal(applyReverted({ optimizado: true }), null);
});

test('hero card in each state and the line by machine kind', () => {
  const h = (o) => heroModel({ busy: undefined, optimizado: false, laptop: false, autoPerf: undefined, ...o });
  assert.deepEqual(h({ busy: 'on', optimizado: true }), { kind: 'busy', title: 'Optimizando tu PC…', text: 'Tarda unos segundos.' });
  assert.deepEqual(h({ busy: 'off', optimizado: true }), { kind: 'busy', title: 'Volviendo al modo normal…', text: 'Tarda unos segundos.' });
  assert.deepEqual(h({}), {
    kind: 'off', title: 'Optimizá tu PC', text: 'Más rápida con un solo clic. Abajo ves exactamente qué cambia. Lo podés volver atrás cuando quieras.', button: '⚡ Optimizar ahora',
  });
  for (const [laptop, autoPerf, text] of [
    [false, undefined, 'Máximo rendimiento activado.'],
    [false, false, 'Máximo rendimiento activado.'],
    [true, undefined, 'Máximo rendimiento cuando está enchufada.'],
    [true, true, 'Máximo rendimiento cuando está enchufada.'],
    [true, false, 'Máximo rendimiento siempre.'],
  ]) {
    assert.deepEqual(h({ optimizado: true, laptop, autoPerf }), { kind: 'on', title: 'Tu PC está optimizada', text, button: 'Volver al modo normal' });
  }
});

test('"Qué hace": six cards; only the performance card depends on the machine', () => {
  const desk = whatItDoes(false);
  const lap = whatItDoes(true);
  assert.deepEqual(desk.map((c) => c.label), ['🪶 Efectos livianos', '⚡ Rendimiento', '🧊 Sin transparencias', '🚀 Menús rápidos', '🔕 Sin sugerencias', '🪟 Sin vista previa']);
  assert.deepEqual([desk[1].value, desk[1].text], ['Al máximo', 'Plan de energía de alto rendimiento.']);
  assert.deepEqual([lap[1].value, lap[1].text], ['Al máximo, enchufada', 'Con batería vuelve solo a tu plan de siempre.']);
  assert.deepEqual(desk.filter((_, i) => i !== 1), lap.filter((_, i) => i !== 1));
  assert.equal(desk[0].text, 'Quedan: contenido al arrastrar ventanas, miniaturas y letras suavizadas. El resto se apaga.');
});

test('toasts', () => {
  assert.deepEqual(TOAST, { on: 'Listo: tu PC quedó optimizada.', onFail: 'No se pudo optimizar: ', off: 'Volvió todo a como estaba.', offFail: 'No se pudo volver atrás: ' });
});
