// "Optimizar" against the demo back end: what is stored on the way in and out, the power plan
// asked for on desktops and on laptops, and the failures' toasts (a failed revert keeps the copy,
// and optimizing again still keeps the first one).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withPage as withPageAt, useDemoServer } from '../support/vardelo_page.js';
import { SwitchesScreens } from '../support/switches_page.js';
import { sampleHealth } from '../support/fixtures.js';

const USER_PLAN = '381b4222-f694-41f0-9685-ff5bb260df2e';
const MAX_PLAN = '8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c';

const server = useDemoServer();

const desktopHealth = () => sampleHealth({ pc: { maker: 'Dell', model: 'OptiPlex', isLaptop: false, ramUsedPct: 50 } });

/** Opens the page with the demo's power source set before the screen first reads it. */
async function withScreen(cfg, power, fn) {
  await withPageAt(`${server.url}/`, { cfg }, async (vp) => {
    const s = new SwitchesScreens(vp);
    await s.sw(`(st) => { st.power = ${JSON.stringify(power)}; }`);
    await s.recordArgs();
    await fn(s, vp);
  });
}

test('desktop: no automatic row, "max" with the recorded plan, and a revert that hands back the stored copy', async () => {
  await withScreen({ mode: 'publico', health: desktopHealth(), stats: { freedBytes: 1 } }, { ac: true, hasBattery: false }, async (s, vp) => {
    await s.openOptimize();
    await s.waitForHero('Optimizá tu PC');
    assert.equal(await s.autoSwitch().count(), 0);
    const cards = await s.cards();
    assert.deepEqual(cards[1], ['⚡ Rendimiento', 'Al máximo', 'Plan de energía de alto rendimiento.']);
    assert.equal(cards.length, 6);

    await s.optimizeButton().click();
    await vp.waitForToast('Listo: tu PC quedó optimizada.');
    await s.waitForHero('Tu PC está optimizada');
    assert.equal(await s.heroText(), 'Máximo rendimiento activado.');
    const saved = await vp.stored();
    assert.equal(saved.optimizado, true);
    assert.equal(saved.optBackup.powerScheme, USER_PLAN);
    assert.equal(saved.optBackup.values.length, 21);
    assert.deepEqual(saved.optBackup.values.find((v) => v.n === 'EnableAeroPeek'), { p: 'HKCU:\\Software\\Microsoft\\Windows\\DWM', n: 'EnableAeroPeek', k: 'DWord', exists: false, v: null });
    assert.ok(Date.now() - saved.lastMaint < 60000);
    assert.equal(saved.stats.optimizedAt, saved.lastMaint);
    assert.equal(saved.stats.freedBytes, 1, 'other statistics stay');
    assert.deepEqual(await s.sent('ps', 'optimize'), [{ on: true }]);
    assert.deepEqual(await s.powerApplied(), [{ mode: 'max', original: USER_PLAN }]);

    await s.revertButton().click();
    await vp.waitForToast('Volvió todo a como estaba.');
    await s.waitForHero('Optimizá tu PC');
    const sent = await s.sent('ps', 'optimize');
    assert.deepEqual(sent[1], { on: false, backup: saved.optBackup }, 'the stored copy goes back unchanged');
    assert.deepEqual((await s.powerApplied())[1], { mode: 'normal', original: USER_PLAN });
    const after = await vp.stored();
    assert.equal(after.optimizado, false);
    assert.equal(Object.hasOwn(after, 'optBackup'), false);
    assert.equal(await s.sw((st) => st.optimized), false);
  });
});

test('laptop on battery: optimizing asks for "normal"; turning automatic off asks for "max" at once', async () => {
  await withScreen({ mode: 'publico', health: sampleHealth() }, { ac: false, hasBattery: true }, async (s, vp) => {
    await s.openOptimize();
    await s.waitForHero('Optimizá tu PC');
    assert.equal(await s.autoSwitch().getAttribute('aria-checked'), 'true');
    assert.deepEqual((await s.cards())[1], ['⚡ Rendimiento', 'Al máximo, enchufada', 'Con batería vuelve solo a tu plan de siempre.']);
    // Switching automatic off while the mode is off only records the choice.
    await s.autoSwitch().click();
    await vp.page.waitForFunction(() => JSON.parse(localStorage.getItem('kx-demo')).autoPerf === false);
    assert.deepEqual(await s.sent('power_apply'), []);
    await s.autoSwitch().click();
    await vp.page.waitForFunction(() => JSON.parse(localStorage.getItem('kx-demo')).autoPerf === true);

    await s.optimizeButton().click();
    await vp.waitForToast('Listo: tu PC quedó optimizada.');
    assert.equal(await s.heroText(), 'Máximo rendimiento cuando está enchufada.');
    assert.deepEqual(await s.powerApplied(), [{ mode: 'normal', original: USER_PLAN }]);

    await s.autoSwitch().click();
    await vp.page.waitForFunction(() => window.kxDemo.state.sw.powerApplied.length === 2);
    assert.deepEqual((await s.powerApplied())[1], { mode: 'max', original: USER_PLAN });
    assert.equal(await s.autoSwitch().getAttribute('aria-checked'), 'false');
    assert.equal(await s.heroText(), 'Máximo rendimiento siempre.');
    assert.equal((await vp.stored()).autoPerf, false);
  });
});

test('a laptop known only from the stored reading shows the automatic row when the power reading fails', async () => {
  await withPageAt(`${server.url}/`, { cfg: { mode: 'publico', health: sampleHealth({ pc: { isLaptop: true } }) } }, async (vp) => {
    const s = new SwitchesScreens(vp);
    await vp.page.evaluate(() => {
      const d = window.kxDemo;
      const call = d.call.bind(d);
      d.call = (cmd, args) => (cmd === 'power_state' ? Promise.reject(new Error('sin datos')) : call(cmd, args));
    });
    await s.openOptimize();
    await s.waitForHero('Optimizá tu PC');
    await s.autoSwitch().waitFor();
    // An unknown power source counts as plugged in, as the host counts it.
    await s.optimizeButton().click();
    await vp.waitForToast('Listo: tu PC quedó optimizada.');
    assert.deepEqual(await s.powerApplied(), [{ mode: 'max', original: USER_PLAN }]);
  });
});

test('failures: the toasts, nothing stored; a failed revert keeps the copy, and optimizing again keeps the first one', async () => {
  await withScreen({ mode: 'publico', health: desktopHealth() }, { ac: true, hasBattery: false }, async (s, vp) => {
    await s.openOptimize();
    await s.waitForHero('Optimizá tu PC');
    await vp.page.evaluate(() => window.kxDemo.state.reject.add('optimize'));
    await s.optimizeButton().click();
    await vp.waitForToast('No se pudo optimizar: el script no respondió');
    await s.waitForHero('Optimizá tu PC');
    assert.equal(((await vp.stored()) || {}).optimizado, undefined);
    await vp.page.evaluate(() => window.kxDemo.state.reject.delete('optimize'));

    await s.optimizeButton().click();
    await vp.waitForToast('Listo: tu PC quedó optimizada.');
    const first = (await vp.stored()).optBackup;
    assert.equal(first.powerScheme, USER_PLAN);

    await s.answer('optimize', { ok: false, error: '<img src=x onerror=alert(1)>' });
    await s.revertButton().click();
    await vp.waitForToast('No se pudo volver atrás: <img src=x onerror=alert(1)>');
    assert.equal(await vp.page.locator('.toast img').count(), 0, 'the error is shown as text');
    await s.waitForHero('Tu PC está optimizada');
    const kept = await vp.stored();
    assert.equal(kept.optimizado, true);
    assert.deepEqual(kept.optBackup, first);
    assert.equal((await s.sent('power_apply')).filter((a) => a.mode === 'normal').length, 0, 'no switch back after a failed revert');

    // The machine now runs the high-performance plan with performance mode's values: a new
    // activation copies that state, which must not replace how it was before.
    await s.answer('optimize', { ok: true, backup: { values: [{ p: 'HKCU:\\Control Panel\\Desktop', n: 'MenuShowDelay', k: 'String', exists: true, v: '100' }], powerScheme: MAX_PLAN, at: 5 } });
    await s.runTask('optimize', 'doOptimize');
    await vp.waitForToast('Listo: tu PC quedó optimizada.');
    assert.deepEqual((await vp.stored()).optBackup, first);
  });
});

test('a wrong-shaped stored copy: the revert sends null and the switch back names no plan', async () => {
  const cfg = { mode: 'publico', health: desktopHealth(), optimizado: true, optBackup: 'roto' };
  await withScreen(cfg, { ac: true, hasBattery: false }, async (s, vp) => {
    await s.openOptimize();
    await s.waitForHero('Tu PC está optimizada');
    await s.revertButton().click();
    await vp.waitForToast('Volvió todo a como estaba.');
    assert.deepEqual(await s.sent('ps', 'optimize'), [{ on: false, backup: null }]);
    assert.deepEqual(await s.powerApplied(), [{ mode: 'normal', original: null }]);
  });
});
