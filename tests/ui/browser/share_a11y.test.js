// The share dialog in each of its states and both themes: no serious or critical accessibility
// finding, and a screenshot of each state kept under artifacts/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { VardeloPage, useDemoServer, checkState } from '../support/vardelo_page.js';
import { ShareDialog } from '../support/share_page.js';
import { sampleHealth, GiB } from '../support/fixtures.js';

const server = useDemoServer();

for (const theme of ['dark', 'light']) {
  const cfg = { theme, mode: 'publico', health: sampleHealth(), junkLeft: 0, stats: { firstScore: 58, freedBytes: 3 * GiB, startupDisabled: 2 }, bootHistory: [{ at: 1, sec: 31, boot: 1 }], bootBaseline: 48 };

  test(`share dialog in each state, ${theme} theme`, async () => {
    const vp = await VardeloPage.open(`${server.url}/`, { cfg });
    const s = new ShareDialog(vp);
    try {
      await vp.waitForGaugeToSettle();
      await checkState(vp, 'home-share-button', theme);
      await s.open();
      await checkState(vp, 'share-open', theme);
      await s.steer();
      await s.click('Guardar imagen');
      await checkState(vp, 'share-saved', theme);
      await s.press('Cerrar');
      await s.open();
      await s.steer({ save_png: { reject: 'Acceso denegado.' } });
      await s.click('Copiar imagen');
      await checkState(vp, 'share-failed', theme);
      await s.press('Cerrar');
      await vp.resize(700, 720);
      await s.open();
      await checkState(vp, 'share-narrow', theme);
      assert.deepEqual(vp.errors, []);
    } finally {
      await vp.close();
    }
  });
}
