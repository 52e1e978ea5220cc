// "Mi equipo" against the demo back end: the reading it waits for, the sheet with outside text
// shown as text, the upgrades and their WhatsApp messages, "Copiar ficha" and its failure, and
// each state checked with axe-core and pictured in both themes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { VardeloPage, withPage, useDemoServer, checkState } from '../support/vardelo_page.js';
import { sampleHealth, DAY, GiB } from '../support/fixtures.js';

const server = useDemoServer();

const YEAR = 365.25 * DAY;
const oldPc = (pcOver = {}) =>
  sampleHealth({
    pc: {
      maker: 'Dell', model: 'Inspiron 3542 <b>x</b>', isLaptop: true, cpu: 'Intel(R) Core(TM) i3-4005U CPU @ 1.70GHz', cores: 2, threads: 4, gpu: '',
      ramBytes: 8 * GiB, ramUsedPct: 86, ramModules: 1, ramSlots: 2, ramSpeed: 1600, os: 'Windows 10 Home', build: 19045,
      osInstalled: Date.now() - 800 * DAY, biosDate: Date.now() - 5.2 * YEAR, name: 'DELL-CASA', ...pcOver,
    },
    disk: { name: 'ST500LT012-1DG142', media: 'HDD', bus: 'SATA', health: 'Healthy', sizeBytes: 500107862016 },
    battery: { percent: 90, healthPct: 58 },
  });

const sheet = (vp) => vp.page.locator('.eq-row').evaluateAll((rows) => rows.map((r) => [r.querySelector('dt').textContent, r.querySelector('dd').textContent]));
const upgrades = (vp) => vp.page.locator('.eq-up b').allInnerTexts();
const noUpgrades = (vp) => vp.page.locator('.eq-none').innerText();

/** Records the links the page opens. */
function recordLinks(vp) {
  return vp.page.evaluate(() => {
    const d = window.kxDemo;
    const call = d.call.bind(d);
    window.kxLinks = [];
    d.call = (cmd, args = {}) => {
      if (cmd === 'open_external') window.kxLinks.push(args.url);
      return call(cmd, args);
    };
  });
}

test('without a reading: a spinner, one forced reading, then the sheet', async () => {
  await withPage(`${server.url}/`, { cfg: { mode: 'publico', theme: 'dark' }, speed: 3 }, async (vp) => {
    await vp.goTo('Mi equipo');
    await vp.page.locator('.eq-wait', { hasText: 'Leyendo el equipo…' }).waitFor();
    await vp.page.locator('.eq-sheet').waitFor({ timeout: 20000 });
    assert.equal((await vp.hostCalls()).filter((c) => c === 'ps:health').length, 1, 'the home panel and this screen share one reading');
    assert.equal(await vp.heading(), 'Mi equipo');
    const rows = Object.fromEntries(await sheet(vp));
    assert.equal(rows.Equipo, 'Lenovo IdeaPad 3 15ITL6 (notebook)');
    assert.equal(rows.Procesador, 'Intel Core i5-1135G7 @ 2.40GHz · 4 núcleos / 8 hilos');
    assert.equal(rows['Antigüedad aprox.'], '2 años');
    // The demo machine needs nothing: 8 GB at 74 %, an SSD, a good battery, 2 years old.
    assert.equal((await noUpgrades(vp)).trim(), 'Tu equipo no necesita mejoras de hardware por ahora.');
    assert.equal(await vp.page.locator('.foot-line span').first().innerText(), 'Vorquel · servicio técnico y venta de tecnología');
  });
});

test('an old machine: every upgrade, its WhatsApp message, outside text shown as text', async () => {
  await withPage(`${server.url}/`, { cfg: { mode: 'publico', theme: 'dark', health: oldPc() } }, async (vp) => {
    await vp.goTo('Mi equipo');
    const rows = Object.fromEntries(await sheet(vp));
    assert.equal(rows.Equipo, 'Dell Inspiron 3542 <b>x</b> (notebook)');
    assert.equal(await vp.page.locator('.eq-sheet b').count(), 0, 'a model name is never markup');
    assert.equal(rows['Memoria RAM'], '8 GB · 1 módulo en 2 ranuras · 1600 MHz');
    assert.equal(rows.Disco, 'ST500LT012-1DG142 · mecánico · 466 GB');
    assert.equal(rows['Placa de video'], '—');
    assert.deepEqual(await upgrades(vp), ['Sumar memoria RAM', 'Pasar a disco SSD', 'Cambiar la batería', 'Limpieza interna y pasta térmica']);
    assert.equal(await vp.page.locator('[data-up="ram"] .a-txt span').innerText(), 'Tenés 8 GB y está al 86%. Hay ranuras libres: se puede ampliar fácil.');

    await recordLinks(vp);
    await vp.page.locator('[data-up="ssd"]').getByRole('button', { name: 'Consultar a Vorquel' }).click();
    await vp.page.waitForFunction(() => window.kxLinks.length === 1);
    const url = new URL(await vp.page.evaluate(() => window.kxLinks[0]));
    assert.equal(`${url.origin}${url.pathname}`, 'https://wa.me/5493510000000');
    assert.equal(url.searchParams.get('text'), 'Hola Vorquel, quiero pasar mi Dell Inspiron 3542 <b>x</b> a disco SSD.');
  });
});

test('a 4-year-old PC: internal cleaning offered in free mode, not once linked with the service up to date', async () => {
  const health = oldPc({ biosDate: Date.now() - 4.1 * YEAR, ramUsedPct: 40 });
  health.disk.media = 'SSD';
  health.battery = null;
  await withPage(`${server.url}/`, { cfg: { mode: 'publico', theme: 'dark', health } }, async (vp) => {
    await vp.goTo('Mi equipo');
    assert.deepEqual(await upgrades(vp), ['Limpieza interna y pasta térmica']);
    assert.match(await vp.page.locator('[data-up="limpieza"] .a-txt span').innerText(), /^Tu equipo tiene unos 4 años\./);
  });
  const linked = { mode: 'cliente', order: '48213', lastService: Date.now() - 30 * DAY, theme: 'dark', health };
  await withPage(`${server.url}/`, { cfg: linked }, async (vp) => {
    await vp.goTo('Mi equipo');
    assert.equal((await noUpgrades(vp)).trim(), 'Tu equipo no necesita mejoras de hardware por ahora.');
  });
});

test('"Copiar ficha" puts the sheet on the clipboard, and says so when it cannot', async () => {
  await withPage(`${server.url}/`, { cfg: { mode: 'publico', theme: 'dark', health: oldPc() } }, async (vp) => {
    await vp.browser.ctx.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url });
    await vp.goTo('Mi equipo');
    await vp.page.getByRole('button', { name: 'Copiar ficha' }).click();
    await vp.waitForToast('Ficha copiada. Pegala donde quieras.');
    const text = await vp.page.evaluate(() => navigator.clipboard.readText());
    const lines = text.split('\n');
    assert.equal(lines.length, 9);
    assert.equal(lines[0], 'Equipo: Dell Inspiron 3542 <b>x</b> (notebook)');
    assert.equal(lines[8], 'Nombre del equipo: DELL-CASA');
    assert.deepEqual(lines.map((l) => l.slice(0, l.indexOf(': '))), (await sheet(vp)).map((r) => r[0]));

    await vp.page.evaluate(() => {
      navigator.clipboard.writeText = () => Promise.reject(new DOMException('denied', 'NotAllowedError'));
    });
    await vp.page.getByRole('button', { name: 'Copiar ficha' }).click();
    await vp.waitForToast('No se pudo copiar.');
  });
});

for (const theme of ['dark', 'light']) {
  test(`"Mi equipo" in each state, ${theme} theme`, async () => {
    const vp = await VardeloPage.open(`${server.url}/`, { cfg: { mode: 'publico', theme }, speed: 3 });
    try {
      await vp.goTo('Mi equipo');
      await vp.page.locator('.eq-wait').waitFor();
      await checkState(vp, 'equipo-reading', theme);
      await vp.page.locator('.eq-sheet').waitFor({ timeout: 20000 });
      await checkState(vp, 'equipo-sheet', theme);
      assert.deepEqual(vp.errors, []);
    } finally {
      await vp.close();
    }
    const old = await VardeloPage.open(`${server.url}/`, { cfg: { mode: 'publico', theme, health: oldPc() } });
    try {
      await old.goTo('Mi equipo');
      await checkState(old, 'equipo-upgrades', theme);
      assert.deepEqual(old.errors, []);
    } finally {
      await old.close();
    }
  });
}
