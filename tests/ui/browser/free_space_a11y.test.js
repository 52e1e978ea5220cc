// "Liberar espacio" in each of its states and both themes: no serious or critical accessibility
// finding, and a screenshot of each state kept under artifacts/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startStaticServer } from '../support/static_server.js';
import { VardeloPage, UI_DIR } from '../support/vardelo_page.js';
import { FreeSpaceScreen } from '../support/free_space_page.js';
import { sampleHealth, GiB } from '../support/fixtures.js';

let server;
before(async () => {
  server = await startStaticServer(UI_DIR);
});
after(() => server.close());

async function check(vp, name, theme) {
  assert.equal(await vp.theme(), theme);
  await vp.screenshot(`${name}-${theme}`);
  assert.deepEqual(await vp.axeViolations(), [], name);
}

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
      await check(vp, 'limpieza-measuring', theme);
      await s.waitForScan();
      await s.setCategory('Papelera de reciclaje', true);
      await check(vp, 'limpieza-scan', theme);

      await s.cleanButton().click();
      await vp.page.locator('.modal').waitFor();
      await check(vp, 'limpieza-confirm', theme);
      await s.answerDialog(true);
      await vp.page.locator('#fs-junk .fs-close b', { hasText: 'esperando tu permiso' }).waitFor();
      await check(vp, 'limpieza-cleaning', theme);
      await vp.waitForToast('Liberaste');

      await s.search();
      await s.waitForFiles();
      await s.file('Curso Excel.mkv').click();
      await check(vp, 'limpieza-files', theme);
      assert.deepEqual(vp.errors, []);
    } finally {
      await vp.close();
    }
  });
}
