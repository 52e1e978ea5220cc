// "Salud" against the demo back end: the cards drawn from the stored reading, the drive warning,
// each card's action (the SSD trim, the questions to the shop, Windows' own pages, the restart) and
// a reading asked for again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withPage as withPageAt, useDemoServer } from '../support/vardelo_page.js';
import { HealthSpeedScreens } from '../support/health_speed_page.js';
import { sampleHealth, GiB, DAY } from '../support/fixtures.js';

const server = useDemoServer();

const withScreen = (cfg, fn, opts = {}) => withPageAt(`${server.url}/`, { cfg, ...opts }, (vp) => fn(new HealthSpeedScreens(vp), vp));
const cfgWith = (over = {}) => ({ mode: 'publico', health: sampleHealth(over) });

const XSS = '<img src=x onerror="window.kxHacked=1">';
const WA = 'https://wa.me/';
const waText = (url) => new URL(url).searchParams.get('text');

test('an unhealthy hard disk with two full data drives: one plural line, the warning and its question', async () => {
  const health = {
    pc: { maker: 'HP', model: '240 G8', ramBytes: 8 * GiB, ramUsedPct: 50, os: 'Windows 10 Home' },
    disk: { name: 'ST1000LM035', media: 'HDD', health: 'Unhealthy' },
    sysDrive: { letter: 'C:', size: 100 * GiB, free: 30 * GiB },
    otherDrives: [
      { letter: 'D:', size: 100 * GiB, free: 9 * GiB },
      { letter: 'E:', size: 200 * GiB, free: 100 * GiB },
      { letter: 'F:', size: 50 * GiB, free: 2 * GiB },
      // A drive without a size (a card reader, say) draws no line.
      { letter: 'G:', size: 0, free: 0 },
    ],
  };
  await withScreen(cfgWith(health), async (s, vp) => {
    await s.catchOpened();
    await s.openHealth();
    assert.equal(await s.value('Discos'), 'Con problemas');
    assert.deepEqual(await s.lines('Discos'), ['ST1000LM035 · Disco mecánico (lento)']);
    assert.deepEqual(await s.driveRows(), [
      'C: (Windows) | 30,0 GB libres de 100 GB | 30% libre',
      'D: | 9,0 GB libres de 100 GB | 9% libre',
      'E: | 100 GB libres de 200 GB | 50% libre',
      'F: | 2,0 GB libres de 50 GB | 4% libre',
    ]);
    assert.deepEqual(await s.lowDrives(), ['D: y F: están casi llenos: conviene liberar espacio o mover archivos.']);
    assert.equal(await vp.page.locator('.hc-drive .hc-free.c-bad').count(), 2);
    assert.equal(await vp.page.getByText('Pasar a un SSD hace que todo abra varias veces más rápido.').count(), 1);
    assert.equal(await vp.page.locator('.hc-failing p').innerText(), 'Windows marca el disco con problemas. Hacé una copia de tus archivos y hacelo revisar. Consultar en Vorquel');
    // A hard disk is never trimmed; its action asks the shop about an SSD.
    assert.equal(await s.button('Optimizar SSD').count(), 0);

    await s.button('Consultar en Vorquel').click();
    await s.button('Consultar pasar a SSD').click();
    const [disk, ssd] = await s.opened();
    assert.ok(disk.startsWith(WA) && ssd.startsWith(WA));
    assert.equal(waText(disk), 'Hola Vorquel, Windows me marca problemas en el disco de mi HP 240 G8. ¿Me lo pueden revisar?');
    assert.equal(waText(ssd), 'Hola Vorquel, quiero consultar por pasar mi HP 240 G8 a disco SSD.');
  });
});

test('a single full data drive takes the singular; a healthy SSD shows no warning', async () => {
  await withScreen(cfgWith({ otherDrives: [{ letter: 'D:', size: 100 * GiB, free: 5 * GiB }] }), async (s, vp) => {
    await s.openHealth();
    assert.equal(await s.value('Discos'), 'Sano');
    assert.deepEqual(await s.lowDrives(), ['D: está casi lleno: conviene liberar espacio o mover archivos.']);
    assert.equal(await vp.page.locator('.hc-failing').count(), 0);
    assert.equal(await vp.page.getByText('Pasar a un SSD').count(), 0);
  });
});

test('values from the reading are shown as text, never as markup', async () => {
  const health = {
    disk: { name: XSS, media: 'SSD', health: 'Healthy' },
    sysDrive: { letter: XSS, size: 100 * GiB, free: 50 * GiB },
    otherDrives: [{ letter: XSS, size: 100 * GiB, free: GiB }],
    av: [{ name: XSS, enabled: true, upToDate: true }],
  };
  await withScreen(cfgWith(health), async (s, vp) => {
    await s.openHealth();
    assert.equal(await vp.page.locator('.hc-card img').count(), 0);
    assert.deepEqual(await s.lines('Antivirus'), [XSS]);
    assert.equal((await s.lines('Discos'))[0], `${XSS} · SSD (rápido)`);
    assert.match((await s.lowDrives())[0], /^<img src=x onerror="window.kxHacked=1"> está casi lleno/);
    assert.equal(await vp.page.evaluate(() => window.kxHacked), undefined);
  });
});

test('the small cards and the battery card from the reading, and a desktop without a battery card', async () => {
  const now = Date.now();
  const health = {
    battery: { percent: 77, healthPct: 64, design: 50000, full: 32000, cycles: 480 },
    av: [{ name: 'Avast', enabled: false, upToDate: true }, { name: 'ESET', enabled: true, upToDate: false }],
    lastUpdate: now - 100 * DAY,
    rebootPending: true,
    lastBoot: now - 8 * DAY,
    fastStartup: true,
  };
  await withScreen(cfgWith(health), async (s, vp) => {
    await s.catchOpened();
    await s.openHealth();
    assert.equal(await s.value('Batería'), 'Rinde el 64%');
    assert.deepEqual(await s.lines('Batería'), ['de lo que rendía nueva', 'Capacidad: 32,0 Wh de 50,0 Wh · 480 ciclos']);
    assert.equal(await s.card('Batería').locator('.hc-val.c-warn').count(), 1);
    assert.equal(await s.value('Antivirus'), 'Activo, sin actualizar');
    assert.deepEqual(await s.lines('Antivirus'), ['Avast (apagado) · ESET']);
    assert.equal(await s.value('Windows Update'), 'Atrasado');
    assert.equal(await s.card('Windows Update').locator('.hc-val.c-bad').count(), 1);
    assert.deepEqual(await s.lines('Windows Update'), ['Última actualización: hace 3 meses · espera un reinicio']);
    assert.equal(await s.value('Reinicio'), 'Hace 8 días');
    assert.deepEqual(await s.lines('Reinicio'), ['Windows tiene una actualización esperando un reinicio. Apagar no reinicia del todo: usá Reiniciar.']);
    assert.match(await s.button('Reiniciar ahora').getAttribute('class'), /primary/);
    assert.match(await s.button('Abrir Seguridad de Windows').getAttribute('class'), /ghost/);
    assert.match(await s.footer(), /^Revisado hoy \d\d:\d\d$/);

    await s.button('Consultar cambio de batería').click();
    await s.button('Abrir Seguridad de Windows').click();
    await s.button('Abrir Windows Update').click();
    const [bat, defender, update] = await s.opened();
    assert.equal(waText(bat), 'Hola Vorquel, quiero consultar por el cambio de batería de mi Lenovo IdeaPad 3 15ITL6 (rinde el 64%).');
    assert.deepEqual([defender, update], ['ms-settings:windowsdefender', 'ms-settings:windowsupdate']);
  });

  await withScreen(cfgWith({ battery: null, av: [], lastBoot: Date.now() - 3600000, rebootPending: false, fastStartup: false }), async (s, vp) => {
    await s.openHealth();
    assert.equal(await s.card('Batería').count(), 0);
    assert.equal(await vp.page.locator('.hc-row1.solo').count(), 1);
    assert.equal(await s.value('Antivirus'), 'Sin datos');
    assert.match(await s.button('Abrir Seguridad de Windows').getAttribute('class'), /primary/);
    assert.equal(await s.value('Reinicio'), 'Hoy');
    assert.deepEqual(await s.lines('Reinicio'), ['Último reinicio de Windows.']);
    assert.match(await s.button('Reiniciar ahora').getAttribute('class'), /ghost/);
  });
});

test('"Optimizar SSD" runs the elevated trim: done, declined, failed and rejected each say so', async () => {
  await withScreen(cfgWith(), async (s, vp) => {
    await s.openHealth();
    assert.equal(await s.card('Discos').getByRole('img', { name: 'Pide permiso de administrador' }).count(), 1);
    await s.button('Optimizar SSD').click();
    await vp.waitForToast('Listo: SSD optimizado.');
    assert.deepEqual(await s.calls('disk_trim'), ['ps_admin:disk_trim']);

    await s.demoState((st) => {
      st.declineElevation = true;
    });
    await s.button('Optimizar SSD').click();
    await vp.waitForToast('No se optimizó: Windows no dio permiso.');

    await s.demoState((st) => {
      st.declineElevation = false;
      st.reject.add('disk_trim');
    });
    await s.button('Optimizar SSD').click();
    await vp.waitForToast('No se pudo optimizar el SSD.');
  });
  await withScreen(cfgWith(), async (s, vp) => {
    await s.answer('disk_trim', { ok: false, error: 'Optimize-Volume falló' });
    await s.openHealth();
    await s.button('Optimizar SSD').click();
    await vp.waitForToast('No se pudo optimizar el SSD.');
  });
});

test('"Reiniciar ahora" asks first; "Cancelar" restarts nothing; a restart that fails says how else', async () => {
  await withScreen(cfgWith(), async (s, vp) => {
    await s.openHealth();
    await s.button('Reiniciar ahora').click();
    assert.equal(await vp.page.locator('.modal h2').innerText(), '¿Reiniciar la PC ahora?');
    assert.equal(await vp.page.locator('.modal p').innerText(), 'Guardá lo que estés haciendo. Si algún programa tiene algo sin guardar, Windows te va a preguntar antes de cerrarlo.');
    await vp.page.locator('.modal').getByRole('button', { name: 'Cancelar' }).click();
    await vp.page.waitForTimeout(400);
    assert.deepEqual(await s.calls('reboot'), []);

    await s.button('Reiniciar ahora').click();
    await vp.page.locator('.modal').getByRole('button', { name: 'Reiniciar' }).click();
    await vp.page.waitForFunction(() => window.kxDemo.state.calls.includes('ps:reboot'));
    await vp.page.waitForTimeout(400);
    assert.deepEqual(await vp.toasts(), []);

    await s.answer('reboot', { ok: false, error: 'Acceso denegado' });
    await s.button('Reiniciar ahora').click();
    await vp.page.locator('.modal').getByRole('button', { name: 'Reiniciar' }).click();
    await vp.waitForToast('No se pudo reiniciar. Hacelo desde el menú Inicio.');
  });
});

test('without a reading the screen reads one and draws it; "Actualizar" reads again, and a failed reading keeps the old one', async () => {
  await withScreen({ mode: 'publico' }, async (s, vp) => {
    // The home panel's first reading has ended; then the page is left without one.
    await vp.page.waitForFunction(() => JSON.parse(localStorage.getItem('kx-demo') || '{}').health);
    await s.dropReading();
    await s.hold('health');
    await s.openHealth();
    await vp.page.getByText('Leyendo el estado del equipo…').waitFor();
    await s.release('health');
    await s.card('Discos').waitFor();
    // The demo machine's own reading: its SSD, battery and drive.
    assert.equal(await s.value('Batería'), 'Rinde el 82%');
    assert.deepEqual(await s.driveRows(), ['C: (Windows) | 36,0 GB libres de 237 GB | 15% libre']);
  });

  const old = sampleHealth({ at: Date.now() - 5 * DAY, disk: { media: 'HDD', health: 'Healthy', name: 'Viejo' } });
  await withScreen({ mode: 'publico' }, async (s, vp) => {
    await vp.page.waitForFunction(() => JSON.parse(localStorage.getItem('kx-demo') || '{}').health);
    await s.setReading(old);
    await s.openHealth();
    assert.equal(await s.footer(), 'Revisado hace 5 días');
    await s.hold('health');
    await s.button('Actualizar').click();
    await vp.page.getByText('Leyendo el estado del equipo…').waitFor();
    await s.release('health');
    await s.card('Discos').waitFor();
    assert.match(await s.footer(), /^Revisado hoy \d\d:\d\d$/);
    assert.equal((await vp.stored()).health.disk.name, 'WDC PC SN530 SDBPNPZ-256G');

    await s.demoState((st) => {
      st.reject.add('health');
    });
    const before = (await s.calls('health')).length;
    await s.button('Actualizar').click();
    await vp.page.waitForFunction((n) => window.kxDemo.state.calls.filter((c) => c === 'ps:health').length > n, before);
    await s.card('Discos').waitFor();
    assert.deepEqual(await s.lines('Discos'), ['WDC PC SN530 SDBPNPZ-256G · SSD (rápido)']);
    assert.equal((await vp.stored()).health.disk.name, 'WDC PC SN530 SDBPNPZ-256G');
  });

  await withScreen({ mode: 'publico' }, async (s, vp) => {
    await vp.page.waitForFunction(() => JSON.parse(localStorage.getItem('kx-demo') || '{}').health);
    await s.dropReading();
    await s.demoState((st) => {
      st.reject.add('health');
    });
    const before = (await s.calls('health')).length;
    await s.openHealth();
    await vp.page.waitForFunction((n) => window.kxDemo.state.calls.filter((c) => c === 'ps:health').length > n, before);
    // A reading that fails is not asked again and again while the screen waits for one.
    await vp.page.waitForTimeout(1500);
    assert.equal((await s.calls('health')).length, before + 1);
    assert.equal(await vp.page.getByText('Leyendo el estado del equipo…').count(), 1);
  });
});
