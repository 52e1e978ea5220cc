// The two program screens in each of their states and both themes: no serious or critical
// accessibility finding, and a screenshot of each state kept under artifacts/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { VardeloPage, useDemoServer, checkState } from '../support/vardelo_page.js';
import { ProgramsScreens } from '../support/programs_page.js';
import { sampleHealth, DAY } from '../support/fixtures.js';

const server = useDemoServer();

for (const theme of ['dark', 'light']) {
  const cfg = {
    theme,
    mode: 'publico',
    health: sampleHealth(),
    bootHistory: [{ at: Date.now() - DAY, sec: 39, boot: 1 }],
    bootBaseline: 52,
  };

  test(`program screens in each state, ${theme} theme`, async () => {
    const vp = await VardeloPage.open(`${server.url}/`, { cfg });
    const s = new ProgramsScreens(vp);
    try {
      await s.hold('startup_list');
      await s.hold('procs');
      await s.editCfg((c) => {
        c.saved = c.bootHistory;
        c.bootHistory = [];
        c.autostart = false;
      });
      await s.goTo('Programas al iniciar', 'arranque');
      await vp.page.locator('.su-wait').waitFor();
      await checkState(vp, 'arranque-reading', theme);
      await s.goTo('En uso ahora', 'procesos');
      await vp.page.locator('.pr-wait').waitFor();
      await checkState(vp, 'procesos-measuring', theme);
      await s.release('startup_list');
      await s.release('procs');
      await s.editCfg((c) => {
        c.bootHistory = c.saved;
        delete c.saved;
        delete c.autostart;
      });

      await s.openStartup();
      await checkState(vp, 'arranque-list', theme);
      await s.flip('Zoom');
      await s.pendingCard().waitFor();
      await checkState(vp, 'arranque-pending', theme);

      await s.openRunning();
      await checkState(vp, 'procesos-live', theme);
      await s.askClose('Spotify');
      await vp.page.locator('.modal').waitFor();
      await checkState(vp, 'procesos-confirm', theme);
      await s.answerDialog(true);
      await vp.page.locator('.modal h2', { hasText: 'sigue abierto' }).waitFor();
      await checkState(vp, 'procesos-force', theme);
      await s.answerDialog(false);
      assert.deepEqual(vp.errors, []);
    } finally {
      await vp.close();
    }
  });
}
