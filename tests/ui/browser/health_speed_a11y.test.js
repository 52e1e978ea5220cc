// "Salud" and "Velocidad de internet" in each of their states and both themes: no serious or
// critical accessibility finding, and a screenshot of each state kept under artifacts/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { VardeloPage, useDemoServer, checkState } from '../support/vardelo_page.js';
import { HealthSpeedScreens } from '../support/health_speed_page.js';
import { sampleHealth, GiB, DAY } from '../support/fixtures.js';

const server = useDemoServer();

const troubled = () =>
  sampleHealth({
    disk: { name: 'ST1000LM035', media: 'HDD', health: 'Unhealthy' },
    sysDrive: { letter: 'C:', size: 100 * GiB, free: 14 * GiB },
    otherDrives: [{ letter: 'D:', size: 500 * GiB, free: 20 * GiB }, { letter: 'F:', size: 100 * GiB, free: 5 * GiB }],
    battery: { percent: 64, healthPct: 58, design: 45000, full: 26100, cycles: 610 },
    av: [{ name: 'Avast', enabled: false, upToDate: false }],
    lastUpdate: Date.now() - 70 * DAY,
    rebootPending: true,
    lastBoot: Date.now() - 12 * DAY,
  });

for (const theme of ['dark', 'light']) {
  test(`health screen in each state, ${theme} theme`, async () => {
    const vp = await VardeloPage.open(`${server.url}/`, { cfg: { theme, mode: 'publico' } });
    const s = new HealthSpeedScreens(vp);
    try {
      await vp.page.waitForFunction(() => JSON.parse(localStorage.getItem('kx-demo') || '{}').health);
      await s.dropReading();
      await s.hold('health');
      await s.openHealth();
      await vp.page.getByText('Leyendo el estado del equipo…').waitFor();
      await checkState(vp, 'salud-reading', theme);
      await s.release('health');
      await s.card('Discos').waitFor();
      await checkState(vp, 'salud-ok', theme);

      await s.setReading(troubled());
      await vp.goTo('Inicio');
      await s.openHealth();
      await vp.page.locator('.hc-failing').waitFor();
      await checkState(vp, 'salud-problems', theme);
      await s.button('Reiniciar ahora').click();
      await vp.page.locator('.modal').waitFor();
      await checkState(vp, 'salud-confirm', theme);
      await vp.page.locator('.modal').getByRole('button', { name: 'Cancelar' }).click();

      await s.setReading(sampleHealth({ battery: null, disk: { media: '', health: '' }, av: [], lastUpdate: null, lastBoot: null }));
      await vp.resize(820, 720);
      await vp.goTo('Inicio');
      await s.openHealth();
      await checkState(vp, 'salud-desktop-narrow', theme);
      assert.deepEqual(vp.errors, []);
    } finally {
      await vp.close();
    }
  });

  test(`speed screen in each state, ${theme} theme`, async () => {
    const hist = [62.5, 80.1, 71.3, 94.8].map((down, i) => ({ down, up: 10, ping: 20, at: Date.now() - (5 - i) * DAY }));
    const vp = await VardeloPage.open(`${server.url}/`, { cfg: { theme, mode: 'publico', health: sampleHealth() } });
    const s = new HealthSpeedScreens(vp);
    try {
      await s.hold('net');
      await s.openSpeed();
      await vp.page.locator('.sp-net .sp-val', { hasText: 'Revisando…' }).waitFor();
      await checkState(vp, 'velocidad-empty', theme);
      await s.release('net');
      await s.waitForCheck();

      await s.hold('speedtest');
      await s.measureButton().click();
      await vp.page.locator('.sp-head button:disabled').waitFor();
      await checkState(vp, 'velocidad-measuring', theme);
      await s.release('speedtest');
      await s.waitForMeasured();
      await s.setPlan('300');
      await vp.page.locator('.sp-plan .sp-val').waitFor();
      await vp.page.locator('#sp-gauge:not([data-anim="run"])').waitFor();
      await checkState(vp, 'velocidad-result', theme);

      await s.demoState(`(st) => { st.netVerdict = 'dns'; st.speed = { ok: true, down: 3.2, up: -1, ping: 180 }; }`);
      await vp.page.evaluate((h) => import('./js/state.js').then(({ state }) => {
        state.cfg.speedHist = h;
        state.cfg.lastSpeed = h[h.length - 1];
      }), hist);
      await s.measureButton().click();
      await s.waitForMeasured();
      await vp.page.locator('#sp-gauge:not([data-anim="run"])').waitFor();
      await s.speedCard('Conexión').getByRole('button', { name: 'Revisar de nuevo' }).click();
      await vp.page.locator('.sp-net .sp-val', { hasText: 'Hay un problema' }).waitFor();
      await checkState(vp, 'velocidad-problem', theme);
      assert.deepEqual(vp.errors, []);
    } finally {
      await vp.close();
    }
  });
}
