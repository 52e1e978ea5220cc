// "Optimizar" and "Bloquear anuncios" in each of their states and both themes: no serious or
// critical accessibility finding, and a screenshot of each state kept under artifacts/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { VardeloPage, useDemoServer, checkState } from '../support/vardelo_page.js';
import { SwitchesScreens } from '../support/switches_page.js';
import { sampleHealth } from '../support/fixtures.js';

const server = useDemoServer();

/** A new network test with the demo's verdict set to `verdict`, waited for. */
async function retest(s, verdict) {
  await s.sw(`(st) => { st.verdict = ${JSON.stringify(verdict)}; }`);
  await s.page.evaluate(async () => {
    const { state } = await import('/js/state.js');
    delete state.cache.dnsBench;
    await (await import('/js/screens/ad_blocking.js')).runBench();
  });
  await s.waitForTest();
}

for (const theme of ['dark', 'light']) {
  const cfg = { theme, mode: 'publico', health: sampleHealth({ pc: { maker: 'Lenovo', model: 'IdeaPad 3', isLaptop: true, ramUsedPct: 74 } }) };

  test(`optimize screen in each state, ${theme} theme`, async () => {
    // Slow demo scripts, so that the switching state stays on screen.
    const vp = await VardeloPage.open(`${server.url}/`, { cfg, speed: 2 });
    const s = new SwitchesScreens(vp);
    try {
      await s.openOptimize();
      await s.waitForHero('Optimizá tu PC');
      await s.autoSwitch().waitFor();
      await checkState(vp, 'optim-off', theme);
      await s.optimizeButton().click();
      await s.waitForHero('Optimizando tu PC…');
      await checkState(vp, 'optim-busy', theme);
      await vp.waitForToast('Listo: tu PC quedó optimizada.');
      await s.waitForHero('Tu PC está optimizada');
      await checkState(vp, 'optim-on', theme);
      assert.deepEqual(vp.errors, []);
    } finally {
      await vp.close();
    }
  });

  test(`ad-blocking screen in each state, ${theme} theme`, async () => {
    const vp = await VardeloPage.open(`${server.url}/`, { cfg, speed: 2 });
    const s = new SwitchesScreens(vp);
    try {
      await s.sw((st) => {
        st.browser = 'BraveHTML';
      });
      await s.openAdBlocking();
      await vp.page.locator('.ab-test[role="status"]').waitFor();
      await checkState(vp, 'anuncios-testing', theme);
      await s.waitForTest();
      await checkState(vp, 'anuncios-off', theme);
      await retest(s, 'slow');
      await checkState(vp, 'anuncios-slow', theme);
      await retest(s, 'blocked');
      await checkState(vp, 'anuncios-blocked', theme);
      await retest(s, 'ok');

      await s.activateButton().click();
      await s.waitForHero('Activando el bloqueo…');
      await checkState(vp, 'anuncios-switching', theme);
      await vp.waitForToast('Listo: bloqueo de anuncios activado.');
      // A card that arrived after blocking was switched on is named on the screen.
      await s.sw((st) => {
        st.newAdapter = true;
      });
      await vp.page.evaluate(async () => (await import('/js/screens/ad_blocking.js')).loadDns(true, true));
      await vp.page.locator('.ab-uncovered').waitFor();
      await vp.page.locator('.ab-verified').waitFor();
      await s.waitForTest();
      await checkState(vp, 'anuncios-on', theme);
      assert.deepEqual(vp.errors, []);
    } finally {
      await vp.close();
    }
  });
}
