// "Ayuda y ajustes" against the demo back end: switches, customer actions, privacy lines,
// contact and uninstall, and the reminder that follows a test order.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { VardeloPage, useDemoServer } from '../support/vardelo_page.js';
import { SettingsScreen } from '../support/settings_page.js';
import { sampleHealth, DAY, MONTH } from '../support/fixtures.js';

const server = useDemoServer();

async function withSettings(cfg, fn, opts = {}) {
  const vp = await VardeloPage.open(`${server.url}/`, { cfg: { theme: 'dark', health: sampleHealth(), ...cfg }, ...opts });
  const s = new SettingsScreen(vp);
  try {
    await s.open();
    await fn(s, vp);
    assert.deepEqual(vp.errors, []);
  } finally {
    await vp.close();
  }
}

test('free mode: texts, switches saved, theme flipped, uninstall line', async () => {
  await withSettings({ mode: 'publico', autostart: true, reminders: true }, async (s, vp) => {
    assert.equal(await vp.heading(), 'Ayuda y ajustes');
    assert.equal(await vp.page.locator('.page-head .sub').innerText(), 'Cómo funciona, tus datos y cómo contactarnos.');
    assert.equal(await s.rowText('Abrir al iniciar Windows'), 'Queda al lado del reloj. Casi no usa recursos.');
    assert.equal(await s.rowText('Recordatorios'), 'Te avisa cuando le toca el mantenimiento.');
    assert.deepEqual(await s.privacy(), [
      'Qué hace Revisa, limpia y optimiza tu PC',
      'Tus datos Se quedan en esta PC',
      'Internet No envía tus datos a ningún lado',
      'Tus archivos Nunca borra nada sin que lo elijas',
    ]);
    assert.equal(await s.client().locator('b').innerText(), '¿Le hiciste un service en Vorquel?');
    assert.equal(await s.uninstallText(), 'Se desinstala desde Aplicaciones de Windows.');
    assert.deepEqual(await s.footer(), ['Vorquel Vardelo v1.0.0 · mantenimiento de tu PC, gratis', 'Hecho en Córdoba']);
    assert.equal(await vp.page.locator('.st-contact p').first().innerText(), 'Vorquel · Córdoba');
    assert.match(await vp.page.locator('.st-contact .st-sub').innerText(), /^Servicio técnico y venta de tecnología · WhatsApp \d/);

    await s.switchOf('Abrir al iniciar Windows').click();
    await s.switchOf('Recordatorios').click();
    assert.equal(await s.isOn('Abrir al iniciar Windows'), false);
    assert.equal(await s.isOn('Recordatorios'), false);
    let stored = await vp.stored();
    assert.equal(stored.autostart, false);
    assert.equal(stored.reminders, false);
    await s.switchOf('Abrir al iniciar Windows').click();
    stored = await vp.stored();
    assert.equal(stored.autostart, true);

    await s.button('Pasar a claro').click();
    assert.equal(await vp.theme(), 'light');
    assert.equal((await vp.stored()).theme, 'light');
    await s.button('Pasar a oscuro').click();
    assert.equal(await vp.theme(), 'dark');
  });
});

test('with performance mode or ad blocking on, uninstalling promises the PC back as it was', async () => {
  for (const cfg of [{ optimizado: true }, { adblock: { on: true, backup: [], dohAdded: [] } }]) {
    await withSettings({ mode: 'publico', ...cfg }, async (s) => {
      assert.equal(await s.uninstallText(), 'Se desinstala desde Aplicaciones de Windows y deja la PC como estaba.');
    });
  }
  await withSettings({ mode: 'publico', optimizado: 'true', adblock: { on: 1 } }, async (s) => {
    assert.equal(await s.uninstallText(), 'Se desinstala desde Aplicaciones de Windows.');
  });
});

test('contact and uninstall buttons open their addresses', async () => {
  await withSettings({ mode: 'publico' }, async (s, vp) => {
    await vp.page.evaluate(() => {
      window.open = () => null;
    });
    await s.recordArgs();
    for (const b of ['Tienda online', 'Servicio técnico', 'WhatsApp', 'Abrir Aplicaciones']) await s.button(b).click();
    const urls = (await s.recorded('open_external')).map((a) => a.url);
    assert.deepEqual(urls, [
      'https://vorquel.com.ar/',
      'https://vorquel.com.ar/servicio-tecnico',
      `https://wa.me/5493510000000?text=${encodeURIComponent('Hola Vorquel, te escribo desde Vorquel Vardelo.')}`,
      'ms-settings:appsfeatures',
    ]);
  });
});

test('a linked PC: its line, a new service registered, then unlinked', async () => {
  const now = Date.now();
  const cfg = { mode: 'cliente', order: '4711', cliente: '<i>Ana</i>', vinculo: 'provisorio', lastService: now - 7 * MONTH, serviceHistory: [{ order: '4711', at: now - 7 * MONTH }] };
  await withSettings(cfg, async (s, vp) => {
    assert.equal(await s.rowText('Recordatorios'), 'Te avisa cuando le toca el service.');
    assert.equal(await s.client().locator('b').innerText(), 'Equipo vinculado · orden #4711 · <i>Ana</i>');
    assert.equal(await vp.page.locator('#st-client i').count(), 0, 'the name is text');
    assert.match(await s.client().locator('.a-txt span').innerText(), /^Sin confirmar con Vorquel todavía \(lo reintentamos solo\)\. Última limpieza: .+\. Pasaron 6 meses desde la última limpieza\.$/);
    assert.equal((await vp.tray()).color, 'amber');

    // Cancelled: nothing changes.
    await s.button('Registrar service nuevo').click();
    assert.equal(await vp.page.locator('.modal h2').innerText(), '¿Registrar un service nuevo?');
    await s.confirm('Cancelar');
    assert.equal((await vp.stored()).serviceHistory.length, 1);

    await s.button('Registrar service nuevo').click();
    await s.confirm('Registrar');
    await vp.waitForToast('Service registrado.');
    const stored = await vp.stored();
    assert.ok(Date.now() - stored.lastService < 60000);
    assert.deepEqual(stored.serviceHistory.at(-1), { order: '4711', at: stored.lastService });
    assert.match(await s.client().locator('.a-txt span').innerText(), /Próximo service: /);
    await vp.page.waitForFunction(() => window.kxDemo.state.tray && window.kxDemo.state.tray.color !== 'amber');

    await s.button('Desvincular').click();
    assert.equal(await vp.page.locator('.modal h2').innerText(), '¿Desvincular el equipo?');
    await s.confirm('Desvincular');
    await s.client().locator('b', { hasText: '¿Le hiciste un service en Vorquel?' }).waitFor();
    const after = await vp.stored();
    assert.equal(after.mode, 'publico');
    assert.equal(after.order, null);
    assert.match(await vp.page.locator('.nav-who').innerText(), /^Gratis, sin cuenta/);
  });
});

test('"Vincular equipo" opens the link screen, "← Volver" comes back; a test order brings its reminder 1.5 s later', async () => {
  await withSettings({ mode: 'publico', reminders: true }, async (s, vp) => {
    await s.button('Vincular equipo').click();
    assert.equal(await vp.heading(), 'Vinculá tu equipo');
    await vp.back();
    assert.equal(await vp.heading(), 'Ayuda y ajustes');
    await s.button('Vincular equipo').click();
    await vp.typeOrder('999999');
    await vp.link();
    await vp.waitForToast('Orden de prueba');
    await vp.waitForToast('🔔 Tu equipo necesita el service: Pasó más de un año desde la última limpieza. Conviene hacerla pronto. Pedí turno en Vorquel desde el programa.');
    const stored = await vp.stored();
    assert.ok(stored.lastServiceReminder > 0);
  });
});
