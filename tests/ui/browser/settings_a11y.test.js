// "Ayuda y ajustes" and the update banner in each state and both themes: no serious or critical
// accessibility finding, and a screenshot of each state kept under artifacts/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { VardeloPage, useDemoServer, checkState } from '../support/vardelo_page.js';
import { SettingsScreen } from '../support/settings_page.js';
import { sampleHealth, MONTH } from '../support/fixtures.js';

const server = useDemoServer();

for (const theme of ['dark', 'light']) {
  test(`settings screen and update banner in each state, ${theme} theme`, async () => {
    const now = Date.now();
    const base = { theme, health: sampleHealth(), lastRunVersion: '1.0.0' };
    let vp = await VardeloPage.open(`${server.url}/`, { cfg: { ...base, mode: 'publico', optimizado: true } });
    let s = new SettingsScreen(vp);
    try {
      await s.open();
      await checkState(vp, 'ayuda-free', theme);
      await s.demo((st) => {
        st.upd.checkMs = 60000;
      });
      await s.button('Buscar actualizaciones').click();
      await s.card().locator('span', { hasText: 'Buscando…' }).waitFor();
      await checkState(vp, 'ayuda-searching', theme);
      assert.deepEqual(vp.errors, []);
    } finally {
      await vp.close();
    }

    const cfg = { ...base, mode: 'cliente', order: '4711', cliente: 'María', vinculo: 'provisorio', lastService: now - 13 * MONTH, autoUpd: false };
    vp = await VardeloPage.open(`${server.url}/`, { cfg });
    s = new SettingsScreen(vp);
    try {
      await s.updates('checkUpdate', true);
      await s.banner().waitFor();
      await checkState(vp, 'inicio-update-offer', theme);
      await s.demo((st) => {
        st.upd.installMs = 60000;
      });
      await s.banner().getByRole('button', { name: 'Actualizar' }).click();
      await s.banner().locator('.spin').waitFor();
      await checkState(vp, 'inicio-update-downloading', theme);
      await s.open();
      await checkState(vp, 'ayuda-client-downloading', theme);
      await s.button('Desvincular').click();
      await vp.page.locator('.modal').waitFor();
      await checkState(vp, 'ayuda-unlink-confirm', theme);
      await s.confirm('Cancelar');
      await vp.page.evaluate(() => import('./js/state.js').then(({ state }) => { state.busy.upd = 'inst'; }));
      await vp.goTo('Inicio');
      await s.banner().locator('b', { hasText: 'Instalando' }).waitFor();
      await checkState(vp, 'inicio-update-installing', theme);
      assert.deepEqual(vp.errors, []);
    } finally {
      await vp.close();
    }
  });
}
