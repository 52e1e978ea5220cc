// Update notices against the demo back end: the checks the routine makes, the banner on the home
// panel through its states, the version card and "Actualizar solo" on the settings screen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { VardeloPage, useDemoServer } from '../support/vardelo_page.js';
import { SettingsScreen } from '../support/settings_page.js';
import { sampleHealth } from '../support/fixtures.js';

const server = useDemoServer();

async function withPage(cfg, fn, opts = {}) {
  const vp = await VardeloPage.open(`${server.url}/`, { cfg: { theme: 'dark', health: sampleHealth(), lastRunVersion: '1.0.0', ...cfg }, ...opts });
  const s = new SettingsScreen(vp);
  try {
    await fn(s, vp);
    assert.deepEqual(vp.errors, []);
  } finally {
    await vp.close();
  }
}

const calls = (vp, name) => vp.hostCalls().then((c) => c.filter((x) => x === name).length);

test('the routine checks 6 s after start; the banner offers the version and the automatic install waits for the window', async () => {
  await withPage(
    { mode: 'publico' },
    async (s, vp) => {
      assert.equal(await s.banner().count(), 0);
      await s.banner().waitFor({ timeout: 12000 });
      assert.deepEqual(await s.bannerTexts(), {
        title: 'Hay una versión nueva: 1.1.0',
        text: 'Mejoras en la limpieza y en el bloqueo de anuncios. No hace falta reinstalar.',
      });
      // 1.5 s later the automatic install is tried; the window is on screen, so the host refuses.
      await vp.page.waitForFunction(() => window.kxDemo.state.calls.includes('update_install'), null, { timeout: 5000 });
      await vp.page.waitForTimeout(300);
      assert.equal(await calls(vp, 'update_install'), 1);
      assert.equal(await s.banner().getByRole('button', { name: 'Actualizar' }).count(), 1, 'a refused automatic install returns to the offer');
      const stored = await vp.stored();
      assert.equal(stored.autoUpdFrom, '1.0.0');
      assert.ok(stored.lastUpdCheck > 0);
      assert.equal(stored.updNotified, undefined, 'automatic installs on: no notification');
    },
    { routine: true },
  );
});

test('banner through a manual install: downloading, installing; and a failure with the host message', async () => {
  await withPage({ mode: 'publico', autoUpd: false }, async (s, vp) => {
    await s.updates('checkUpdate', true);
    await s.banner().waitFor();
    await s.demo((st) => {
      st.upd.installMs = 800;
      st.upd.installError = 'el archivo descargado no coincide con el original; no se instaló';
    });
    await s.banner().getByRole('button', { name: 'Actualizar' }).click();
    assert.equal((await s.bannerTexts()).text, 'Descargando y comprobando que sea la original…');
    assert.equal(await s.banner().locator('.spin').count(), 1);
    await vp.waitForToast('No se pudo actualizar: el archivo descargado no coincide con el original; no se instaló');
    assert.equal(await s.banner().getByRole('button', { name: 'Actualizar' }).count(), 1);

    await s.demo((st) => {
      st.upd.installError = null;
    });
    await s.banner().getByRole('button', { name: 'Actualizar' }).click();
    await s.banner().locator('b', { hasText: 'Instalando la versión 1.1.0…' }).waitFor();
    assert.equal((await s.bannerTexts()).text, 'El programa se cierra y se vuelve a abrir solo en unos segundos.');
    // The settings screen shows the same banner in place of the version card.
    await s.open();
    assert.equal((await s.bannerTexts()).title, 'Instalando la versión 1.1.0…');
    assert.equal(await s.card().count(), 0);
    assert.equal(await calls(vp, 'update_install'), 2);
  });
});

test('automatic installs off: the check records the version without a notification when made by hand', async () => {
  await withPage({ mode: 'publico', autoUpd: false }, async (s, vp) => {
    await s.updates('checkUpdate', true);
    assert.equal((await vp.stored()).updNotified, '1.1.0');
    assert.equal(await vp.page.locator('.toast', { hasText: '🔔' }).count(), 0);
    // A version announced once is not announced again by the timer's checks.
    await s.updates('checkUpdate', false);
    assert.equal(await vp.page.locator('.toast', { hasText: '🔔' }).count(), 0);
    assert.equal(await calls(vp, 'update_install'), 0);
  });
});

test('version card: searching, up to date, a failed manual check, and the version installed by itself', async () => {
  const now = Date.now();
  await withPage({ mode: 'publico', lastRunVersion: '0.9.0', autoUpdFrom: '0.9.0', autoUpdAt: now - 600000 }, async (s, vp) => {
    await s.open();
    assert.equal(await s.card().locator('b').innerText(), 'Vorquel Vardelo 1.0.0');
    assert.equal(await s.cardText(), 'Se actualizó solo hoy.');
    await s.demo((st) => {
      st.upd.offer = { available: false, current: '1.0.0', version: '1.0.0', notes: null, date: null };
      st.upd.checkMs = 700;
    });
    await s.button('Buscar actualizaciones').click();
    assert.equal(await s.cardText(), 'Buscando…');
    assert.equal(await s.button('Buscar actualizaciones').isDisabled(), true);
    await s.card().locator('span', { hasText: 'Tenés la última versión (1.0.0).' }).waitFor();
    assert.equal(await s.button('Buscar actualizaciones').isDisabled(), false);

    await s.demo((st) => {
      st.upd.checkError = 'sin conexión <b>';
      st.upd.checkMs = 0;
    });
    await s.button('Buscar actualizaciones').click();
    await s.card().locator('span', { hasText: 'No se pudo revisar ahora (sin conexión <b>).' }).waitFor();
    // An automatic check that fails leaves the text empty: the card falls back to its own line.
    await s.updates('checkUpdate', false);
    assert.equal(await s.cardText(), 'Se actualizó solo hoy.');
  });
});

test('"Actualizar solo": saved, and switching it on with a version known tries the install at once', async () => {
  await withPage({ mode: 'publico', autoUpd: false }, async (s, vp) => {
    await s.open();
    assert.equal(await vp.page.locator('#upd-auto .a-txt span').innerText(), 'Busca versiones nuevas al prender la PC y cada 6 horas. Si hay una, se instala sola mientras no estás usando el programa. Solo acepta versiones firmadas por Vorquel.');
    assert.equal(await s.isOn('Actualizar solo'), false);
    await s.updates('checkUpdate', true);
    await s.banner().waitFor();
    await s.demo((st) => {
      st.hidden = true;
    });
    await s.recordArgs();
    await s.switchOf('Actualizar solo').click();
    assert.equal((await vp.stored()).autoUpd, true);
    await s.banner().locator('b', { hasText: 'Instalando la versión 1.1.0…' }).waitFor();
    assert.deepEqual(await s.recorded('update_install'), [{ auto: true }]);
    assert.equal((await vp.stored()).autoUpdFrom, '1.0.0');
  });
});
