// The one-click maintenance in each of its states and both themes: no serious or critical
// accessibility finding, and a screenshot of each state kept under artifacts/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { VardeloPage, useDemoServer, checkState } from '../support/vardelo_page.js';
import { MaintenanceCard } from '../support/maintenance_page.js';
import { sampleHealth, GiB } from '../support/fixtures.js';

const server = useDemoServer();

const cat = (id, bytes, admin = false) => ({ id, label: id, admin, bytes, files: 1, partial: false });

for (const theme of ['dark', 'light']) {
  const cfg = { theme, mode: 'publico', health: sampleHealth(), stats: { freedBytes: 3 * GiB, cleanCount: 2 }, lastMaint: Date.now() - 12 * 86400000 };

  test(`one-click maintenance before, during and after a run, ${theme} theme`, async () => {
    const vp = await VardeloPage.open(`${server.url}/`, { cfg, speed: 1.5 });
    const c = new MaintenanceCard(vp);
    try {
      await vp.waitForScore();
      await vp.waitForGaugeToSettle();
      assert.equal(await c.footRight(), 'Último: hace 12 días');
      await checkState(vp, 'home-maint-before', theme);

      // Windows' own junk above the suggestion's threshold and an open browser: both suggestions.
      await c.answer('junk_scan', {
        ok: true,
        cats: [cat('temp', 300 * 1048576), cat('browsers', 900 * 1048576), cat('crash', 0), cat('dx', 20 * 1048576), cat('wu', 1.2 * GiB, true), cat('recycle', GiB)],
        browsersOpen: ['chrome'],
        rebootPending: false,
      });
      await c.button().click();
      await vp.page.locator('#maint-bar .mb-lbl', { hasText: 'Paso 2 de 4' }).waitFor({ timeout: 30000 });
      await checkState(vp, 'home-maint-running', theme);

      await c.waitForPhase('after', 60000);
      await vp.waitForGaugeToSettle();
      assert.equal((await c.suggestions()).length, 2);
      assert.equal((await c.rows())[2], 'warn 6 programas pesados arrancan solos');
      await checkState(vp, 'home-maint-after', theme);
      assert.deepEqual(vp.errors, []);
    } finally {
      await vp.close();
    }
  });
}
