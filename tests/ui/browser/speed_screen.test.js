// "Velocidad de internet" against the demo back end: the automatic connection check, a speed test
// with its phases, what is stored, failed and partly failed tests, the plan and history cards, and
// the connection card's fix.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withPage as withPageAt, useDemoServer } from '../support/vardelo_page.js';
import { HealthSpeedScreens } from '../support/health_speed_page.js';
import { sampleHealth, DAY } from '../support/fixtures.js';

const server = useDemoServer();

const withScreen = (cfg, fn, opts = {}) => withPageAt(`${server.url}/`, { cfg, ...opts }, (vp) => fn(new HealthSpeedScreens(vp), vp));
const cfgWith = (over = {}) => ({ mode: 'publico', health: sampleHealth(), ...over });
const XSS = '<img src=x onerror="window.kxHacked=1">';

test('the first visit checks the connection once per page life; a test runs through its phases and is stored', async () => {
  await withScreen(cfgWith(), async (s, vp) => {
    await s.openSpeed();
    assert.equal(await s.measureButton().innerText(), 'Medir velocidad');
    assert.equal(await s.gaugeName(), 'Sin medir');
    assert.deepEqual(await s.chips(), ['Respuesta', 'Bajada', 'Subida']);
    assert.equal(await s.cardValue('Últimas mediciones'), 'Sin mediciones');
    await s.waitForCheck();
    assert.equal(await s.cardValue('Conexión'), 'Funciona bien');
    assert.equal(await s.cardText('Conexión'), 'Conectada por Wi-Fi (433 Mbps). El router y las páginas responden.');
    assert.equal(await s.subtitle(), 'Conectada por Wi-Fi (433 Mbps) · todavía no se midió');
    await vp.goTo('Inicio');
    await s.openSpeed();
    assert.deepEqual(await s.calls('net'), ['ps:net'], 'the automatic check runs once');

    await s.hold('speedtest');
    await s.measureButton().click();
    await vp.page.locator('.sp-head button:disabled', { hasText: 'Midiendo…' }).waitFor();
    assert.deepEqual(await s.chips(), ['Respuesta [now]', 'Bajada', 'Subida']);
    assert.equal(await vp.page.locator('.sp-mid').innerText(), 'Midiendo…\ntarda unos 20 segundos');
    // The chips move on by themselves after 3 s, without a redraw of the screen.
    await vp.page.waitForFunction(() => document.querySelector('#sp-chips li.now')?.textContent === 'Bajada', null, { timeout: 5000 });
    assert.deepEqual(await s.chips(), ['Respuesta ✓', 'Bajada [now]', 'Subida']);
    // A second press while it runs starts nothing.
    await s.measureButton().click({ force: true });
    await s.release('speedtest');
    await s.waitForMeasured();
    assert.deepEqual(await s.calls('speedtest'), ['ps:speedtest']);

    assert.equal(await s.measureButton().innerText(), 'Medir de nuevo');
    assert.deepEqual(await s.chips(), ['Respuesta ✓', 'Bajada ✓', 'Subida ✓']);
    assert.equal(await s.gaugeName(), '87,4 Mbps de bajada');
    await vp.page.waitForFunction(() => document.getElementById('sp-gauge').dataset.anim === 'done');
    assert.equal(await vp.page.locator('#sp-num').innerText(), '87,4');
    assert.deepEqual(await s.tiles(), ['87,4 Mbps bajada', '9,6 Mbps subida', '18 ms respuesta']);
    assert.deepEqual(await s.verdict(), ['Buena. Alcanza para películas en 4K y videollamadas.']);
    assert.deepEqual(await s.uses(), [
      'Videollamadas: Perfecto',
      'Netflix o YouTube en 4K: Sí, en una pantalla',
      'Juegos online: Muy bien',
      'Bajar un juego de 50 GB: 1 hora y 16 min',
      'Subir 1 GB de fotos o videos: 14 minutos',
    ]);
    assert.equal(await s.cardValue('Últimas mediciones'), 'Primera medición');
    assert.match(await s.subtitle(), /^Conectada por Wi-Fi \(433 Mbps\) · última medición hoy \d\d:\d\d h$/);
    const saved = await vp.stored();
    assert.deepEqual({ ...saved.lastSpeed, at: 0 }, { down: 87.4, up: 9.6, ping: 18, at: 0 });
    assert.deepEqual(saved.speedHist, [saved.lastSpeed]);
    assert.ok(Math.abs(Date.now() - saved.lastSpeed.at) < 60000);
  });
});

test('an 11th test drops the oldest stored entry; the card shows the last five and compares with the one before', async () => {
  const t0 = Date.now() - 20 * DAY;
  const speedHist = [40, 41, 42, 43, 44, 45, 46, 47, 48, 50].map((down, i) => ({ down, up: 5, ping: 20, at: t0 + i * DAY }));
  await withScreen(cfgWith({ speedHist, lastSpeed: speedHist[9] }), async (s, vp) => {
    await s.demoState((st) => {
      st.speed = { ok: true, down: 55.9, up: 6, ping: 19 };
    });
    await s.openSpeed();
    assert.deepEqual(await s.histBars(), ['45,0', '46,0', '47,0', '48,0', '50,0']);
    await s.measureButton().click();
    await s.waitForMeasured();
    const saved = await vp.stored();
    assert.deepEqual(saved.speedHist.map((e) => e.down), [41, 42, 43, 44, 45, 46, 47, 48, 50, 55.9]);
    assert.deepEqual(await s.histBars(), ['46,0', '47,0', '48,0', '50,0', '55,9']);
    // 55.9 against 50 is 11.8 % more: the same.
    assert.equal(await s.cardValue('Últimas mediciones'), 'Igual que la vez anterior');
    const heights = await vp.page.locator('.sp-hist i').evaluateAll((l) => l.map((i) => i.style.height));
    assert.deepEqual(heights, ['43px', '44px', '45px', '47px', '52px']);

    await s.demoState((st) => {
      st.speed = { ok: true, down: 62.7, up: 6, ping: 19 };
    });
    await s.measureButton().click();
    await s.waitForMeasured();
    assert.equal(await s.cardValue('Últimas mediciones'), 'Más rápida que la vez anterior');
    assert.equal((await vp.stored()).speedHist.length, 10);
  });
});

test('a failed test keeps the previous result and history and says why; a rejected run too', async () => {
  const last = { down: 120, up: 20, ping: 12, at: Date.now() - 3 * DAY };
  await withScreen(cfgWith({ lastSpeed: last, speedHist: [last] }), async (s, vp) => {
    await s.demoState((st) => {
      st.speed = { ok: false, error: 'sin conexión con el servidor de prueba' };
    });
    await s.openSpeed();
    assert.match(await s.subtitle(), /última medición hace 3 días$/);
    await s.measureButton().click();
    await vp.waitForToast('No se pudo medir la velocidad: sin conexión con el servidor de prueba');
    await s.waitForMeasured();
    const saved = await vp.stored();
    assert.deepEqual(saved.lastSpeed, last);
    assert.deepEqual(saved.speedHist, [last]);
    assert.deepEqual(await s.tiles(), ['120 Mbps bajada', '20,0 Mbps subida', '12 ms respuesta']);

    await s.demoState((st) => {
      st.reject.add('speedtest');
    });
    await s.measureButton().click();
    await vp.waitForToast('No se pudo medir la velocidad: el script no respondió');
    await s.waitForMeasured();
    assert.deepEqual((await vp.stored()).speedHist, [last]);
  });
});

test('a direction that failed inside a test shows "—", leaves the gauge empty and its use "—"', async () => {
  await withScreen(cfgWith(), async (s, vp) => {
    await s.demoState((st) => {
      st.speed = { ok: true, down: -1, up: 12.4, ping: 30 };
    });
    await s.openSpeed();
    await s.measureButton().click();
    await s.waitForMeasured();
    assert.deepEqual(await s.tiles(), ['— Mbps bajada', '12,4 Mbps subida', '30 ms respuesta']);
    assert.equal(await vp.page.locator('#sp-num').innerText(), '—');
    assert.equal(await vp.page.locator('#sp-fill').getAttribute('visibility'), 'hidden');
    assert.deepEqual(await s.verdict(), [], 'no verdict on a download that was not measured');
    const uses = await s.uses();
    assert.equal(uses[3], 'Bajar un juego de 50 GB: —');
    assert.equal(uses[4], 'Subir 1 GB de fotos o videos: 11 minutos');

    await s.demoState((st) => {
      st.speed = { ok: true, down: 287.4, up: -1, ping: 14 };
    });
    await s.measureButton().click();
    await s.waitForMeasured();
    assert.deepEqual(await s.tiles(), ['287 Mbps bajada', '— Mbps subida', '14 ms respuesta']);
    assert.equal((await s.uses())[4], 'Subir 1 GB de fotos o videos: —');
    assert.equal(await vp.page.locator('#sp-gauge').getAttribute('data-pct'), '53.74');
  });
});

test('the plan: asked for, stored rounded from the field or Enter, compared over Wi-Fi and cable; out of range refused', async () => {
  const last = { down: 150, up: 20, ping: 12, at: Date.now() - DAY };
  await withScreen(cfgWith({ lastSpeed: last, speedHist: [last] }), async (s, vp) => {
    await s.openSpeed();
    await s.waitForCheck();
    assert.equal(await s.speedCard('Tu plan').locator('.sp-q').innerText(), '¿Cuántos megas pagás?');
    await s.setPlan('0');
    await vp.waitForToast('Poné los megas de tu plan, por ejemplo 300.');
    assert.equal((await vp.stored()).planMbps, undefined);
    await s.setPlan('10001');
    assert.equal((await vp.stored()).planMbps, undefined);

    await s.setPlan('299.6');
    await vp.page.locator('.sp-plan .sp-val').waitFor();
    // The screen is drawn at once; the settings are written a moment later.
    await vp.page.waitForFunction(() => JSON.parse(localStorage.getItem('kx-demo') || '{}').planMbps !== undefined);
    assert.equal((await vp.stored()).planMbps, 300);
    assert.equal(await s.cardValue('Tu plan'), 'Recibís el 50%');
    assert.equal(await s.speedCard('Tu plan').locator('.sp-val.c-warn').count(), 1);
    assert.equal(await s.cardText('Tu plan'), 'Pagás 300 Mb y te llegan 150. Por Wi-Fi es normal perder una parte. Por cable debería acercarse más.');
    assert.equal(await s.speedCard('Tu plan').getByRole('button').innerText(), 'Cambiar');
    assert.equal(await vp.page.getByLabel('Megas del plan').inputValue(), '300');

    // Over a cable the same share reads as a fault of the line.
    await s.demoState((st) => {
      st.netCable = true;
    });
    await s.speedCard('Conexión').getByRole('button', { name: 'Revisar de nuevo' }).click();
    await vp.page.locator('.sp-net .sp-val', { hasText: 'Funciona bien' }).waitFor();
    assert.equal(await s.cardText('Tu plan'), 'Pagás 300 Mb y te llegan 150. Te llega bastante menos de lo que pagás. Probá reiniciar el router.');
    assert.equal(await s.cardText('Conexión'), 'Conectada por cable (1 Gbps). El router y las páginas responden.');

    await vp.page.getByLabel('Megas del plan').fill('1000');
    await s.speedCard('Tu plan').getByRole('button', { name: 'Cambiar' }).click();
    await vp.page.locator('.sp-plan .sp-val', { hasText: 'Recibís el 15%' }).waitFor();
    assert.equal(await s.speedCard('Tu plan').locator('.sp-val.c-bad').count(), 1);
    assert.equal(await s.cardText('Tu plan'), 'Pagás 1.000 Mb y te llegan 150. Te llega menos de la mitad. Reiniciá el router; si sigue igual, llamá a tu proveedor.');
  });
});

test('the connection card: each failing verdict with its checklist; "Arreglar" flushes and checks again', async () => {
  await withScreen(cfgWith(), async (s, vp) => {
    await s.catchOpened();
    await s.recordArgs('net');
    await s.demoState((st) => {
      st.netVerdict = 'dns';
    });
    await s.openSpeed();
    await vp.page.locator('.sp-net .sp-val', { hasText: 'Hay un problema' }).waitFor();
    assert.equal(await s.speedCard('Conexión').locator('.sp-val.c-warn').count(), 1);
    assert.equal(await s.cardText('Conexión'), 'Hay internet pero fallan los nombres de las páginas (DNS). Tocá "Arreglar". Si tenés activado Bloquear anuncios, probá desactivarlo un momento.');
    assert.deepEqual(await s.checklist(), ['✓ Red conectada', '✓ Router', '✓ Internet', '✕ Nombres de páginas (DNS)', '✕ Páginas web']);

    await s.speedCard('Conexión').getByRole('button', { name: 'Solucionador de Windows' }).click();
    assert.deepEqual(await s.opened(), ['ms-settings:troubleshoot']);

    await s.hold('net');
    await s.button('Arreglar').click();
    // The fix keeps the problem on show while it runs, with its button off.
    await vp.page.locator('.sp-net button[data-act="fix"]:disabled').waitFor();
    assert.equal(await s.cardValue('Conexión'), 'Hay un problema');
    await s.release('net');
    await vp.waitForToast('Listo, la conexión quedó bien.');
    await vp.page.locator('.sp-net .sp-val', { hasText: 'Funciona bien' }).waitFor();
    assert.deepEqual(await s.argsOf('net'), [{}, { fix: true }]);

    await s.demoState((st) => {
      st.netVerdict = 'noadapter';
    });
    await s.speedCard('Conexión').getByRole('button', { name: 'Revisar de nuevo' }).click();
    await vp.page.locator('.sp-net .sp-val', { hasText: 'Hay un problema' }).waitFor();
    assert.equal(await s.speedCard('Conexión').locator('.sp-val.c-bad').count(), 1);
    assert.equal(await s.cardText('Conexión'), 'No hay ninguna red conectada. Revisá el Wi-Fi o el cable.');
    assert.deepEqual(await s.checklist(), ['✕ Red conectada', '✕ Router', '✕ Internet', '✕ Nombres de páginas (DNS)', '✕ Páginas web']);
    assert.equal(await s.subtitle(), 'todavía no se midió', 'no connection text without an adapter');
    await s.button('Arreglar').click();
    await vp.waitForToast('Aplicamos el arreglo. Si sigue igual, reiniciá el router.');
    assert.equal(await s.cardValue('Conexión'), 'Hay un problema');

    const texts = {
      norouter: 'La PC no llega al router. Revisá el Wi-Fi o el cable, o reiniciá el router.',
      nointernet: 'El router responde pero no hay internet. Puede ser un corte del proveedor: reiniciá el módem/router.',
      web: 'Hay internet pero las páginas no cargan. Tocá "Arreglar" y revisá si tenés un proxy o VPN.',
    };
    for (const [verdict, text] of Object.entries(texts)) {
      await s.demoState(`(st) => { st.netVerdict = '${verdict}'; }`);
      await s.speedCard('Conexión').getByRole('button', { name: 'Revisar de nuevo' }).click();
      await vp.page.locator('.sp-net .sp-txt', { hasText: text }).waitFor();
    }
  });
});

test('a check that fails leaves "Sin revisar"; what the script reports is shown as text', async () => {
  await withScreen(cfgWith(), async (s, vp) => {
    await s.demoState((st) => {
      st.reject.add('net');
    });
    await s.openSpeed();
    await vp.page.locator('.sp-net .sp-val', { hasText: 'Sin revisar' }).waitFor();
    assert.deepEqual(await s.calls('net'), ['ps:net']);
    assert.equal(await s.cardText('Conexión'), 'Prueba la red, el router, los nombres de páginas y la web.');

    await s.answer('net', { ok: true, verdict: 'ok', fixed: [], checks: { adapter: { name: 'x', desc: 'x', speed: XSS, wifi: false }, router: true, internet: true, dns: true, web: true } });
    await s.demoState((st) => {
      st.reject.delete('net');
    });
    await s.speedCard('Conexión').getByRole('button', { name: 'Revisar conexión' }).click();
    await vp.page.locator('.sp-net .sp-val', { hasText: 'Funciona bien' }).waitFor();
    assert.equal(await s.subtitle(), `Conectada por cable (${XSS}) · todavía no se midió`);
    assert.equal(await vp.page.locator('main img').count(), 0);
    assert.equal(await vp.page.evaluate(() => window.kxHacked), undefined);

    // An answer with a verdict the page does not know is not shown as a result.
    await s.answer('net', { ok: true, verdict: 'raro', fixed: [], checks: {} });
    await s.speedCard('Conexión').getByRole('button', { name: 'Revisar de nuevo' }).click();
    await vp.page.locator('.sp-net .sp-val', { hasText: 'Sin revisar' }).waitFor();
  });
});

test('the gauge sweeps up to a new figure, and with reduced motion it stands there at once', async () => {
  await withScreen(cfgWith(), async (s, vp) => {
    await s.openSpeed();
    await s.measureButton().click();
    await vp.page.locator('#sp-gauge[data-anim="run"]').waitFor();
    await vp.page.locator('#sp-gauge[data-anim="done"]').waitFor();
    assert.equal(await vp.page.locator('#sp-num').innerText(), '87,4');
  });
  await withScreen(
    cfgWith(),
    async (s, vp) => {
      await s.openSpeed();
      await s.measureButton().click();
      await s.waitForMeasured();
      await vp.page.waitForTimeout(300);
      assert.equal(await vp.page.locator('#sp-gauge').getAttribute('data-anim'), 'none');
      assert.equal(await vp.page.locator('#sp-num').innerText(), '87,4');
      assert.equal(await vp.page.locator('#sp-fill').getAttribute('stroke-dasharray'), '29.68 100');
    },
    { reducedMotion: 'reduce' },
  );
});
