// "Liberar espacio" in each of its states and both themes: no serious or critical accessibility
// finding, and a screenshot of each state kept under artifacts/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { VardeloPage, useDemoServer, checkState } from '../support/vardelo_page.js';
import { FreeSpaceScreen } from '../support/free_space_page.js';
import { sampleHealth, GiB } from '../support/fixtures.js';

const server = useDemoServer();

for (const theme of ['dark', 'light']) {
  const cfg = { theme, mode: 'publico', health: sampleHealth(), stats: { freedBytes: 3 * GiB, cleanCount: 2 } };

  test(`free-space screen in each state, ${theme} theme`, async () => {
    // Slow demo scripts, so that the measuring and cleaning states stay on screen.
    const vp = await VardeloPage.open(`${server.url}/`, { cfg, speed: 4 });
    const s = new FreeSpaceScreen(vp);
    try {
      await s.demoState((st) => {
        st.rebootPending = true;
      });
      await s.open();
      await vp.page.locator('#fs-junk .fs-wait').waitFor();
      await checkState(vp, 'limpieza-measuring', theme);
      await s.waitForScan();
      await s.setCategory('Papelera de reciclaje', true);
      await checkState(vp, 'limpieza-scan', theme);

      await s.cleanButton().click();
      await vp.page.locator('.modal').waitFor();
      await checkState(vp, 'limpieza-confirm', theme);
      await s.answerDialog(true);
      await vp.page.locator('#fs-junk .fs-close b', { hasText: 'esperando tu permiso' }).waitFor();
      await checkState(vp, 'limpieza-cleaning', theme);
      await vp.waitForToast('Liberaste');

      await s.search();
      await s.waitForFiles();
      await s.file('Curso Excel.mkv').click();
      await checkState(vp, 'limpieza-files', theme);
      assert.deepEqual(vp.errors, []);
    } finally {
      await vp.close();
    }
  });
}
