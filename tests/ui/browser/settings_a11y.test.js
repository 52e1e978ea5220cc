// "Ayuda y ajustes" and the update banner in each state and both themes: no serious or critical
// accessibility finding, and a screenshot of each state kept under artifacts/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startStaticServer } from '../support/static_server.js';
import { VardeloPage, UI_DIR } from '../support/vardelo_page.js';
import { SettingsScreen } from '../support/settings_page.js';
import { sampleHealth, MONTH } from '../support/fixtures.js';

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
  test(`settings screen and update banner in each state, ${theme} theme`, async () => {
    const now = Date.now();
    const base = { theme, health: sampleHealth(), lastRunVersion: '1.0.0' };
    let vp = await VardeloPage.open(`${server.url}/`, { cfg: { ...base, mode: 'publico', optimizado: true } });
    let s = new SettingsScreen(vp);
    try {
      await s.open();
      await check(vp, 'ayuda-free', theme);
      await s.demo((st) => {
        st.upd.checkMs = 60000;
      });
      await s.button('Buscar actualizaciones').click();
      await s.card().locator('span', { hasText: 'Buscando…' }).waitFor();
      await check(vp, 'ayuda-searching', theme);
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
      await check(vp, 'inicio-update-offer', theme);
      await s.demo((st) => {
        st.upd.installMs = 60000;
      });
      await s.banner().getByRole('button', { name: 'Actualizar' }).click();
      await s.banner().locator('.spin').waitFor();
      await check(vp, 'inicio-update-downloading', theme);
      await s.open();
      await check(vp, 'ayuda-client-downloading', theme);
      await s.button('Desvincular').click();
      await vp.page.locator('.modal').waitFor();
      await check(vp, 'ayuda-unlink-confirm', theme);
      await s.confirm('Cancelar');
      await vp.page.evaluate(() => import('./js/state.js').then(({ state }) => { state.busy.upd = 'inst'; }));
      await vp.goTo('Inicio');
      await s.banner().locator('b', { hasText: 'Instalando' }).waitFor();
      await check(vp, 'inicio-update-installing', theme);
      assert.deepEqual(vp.errors, []);
    } finally {
      await vp.close();
    }
  });
}
