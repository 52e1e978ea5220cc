// The page against its demo back end, as a user meets it: first start, the two ways in, the
// link screen, the home panel, navigation and deep links.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withPage as withPageAt, useDemoServer } from '../support/vardelo_page.js';
import { sampleHealth, DAY, GiB, MONTH } from '../support/fixtures.js';

const server = useDemoServer();

// Every test here opens the page from the static server.
const withPage = (opts, fn) => withPageAt(`${server.url}/`, opts, fn);

/** A stored reading, fresh, so the home panel draws at once. */
function storedHealth(over = {}) {
  return sampleHealth({
    pc: { maker: 'HP', model: 'Pavilion 15', ramBytes: 8 * GiB, ramUsedPct: 55, os: 'Windows 10 Home' },
    disk: { media: 'HDD', health: 'Healthy' },
    sysDrive: { size: 500 * GiB, free: 200 * GiB },
    battery: null,
    lastUpdate: Date.now() - 5 * DAY,
    startupOn: 4,
    lastBoot: Date.now() - DAY,
    fastStartup: false,
    ...over,
  });
}

test('first start: welcome screen, dark theme, only the version record saved', async () => {
  await withPage({}, async (p) => {
    assert.equal(await p.isWelcome(), true);
    assert.equal(await p.theme(), 'dark');
    assert.equal(await p.hasNavigation(), false);
    assert.equal(await p.page.title(), 'Vorquel Vardelo');
    assert.equal(await p.page.getAttribute('html', 'lang'), 'es');
    const saved = await p.stored();
    assert.deepEqual(Object.keys(saved).sort(), ['lastRunVersion', 'theme']);
    assert.equal((await p.tray()).color, 'blue');
    assert.equal((await p.tray()).tip, 'Vorquel Vardelo');
  });
});

test('"Usar gratis" reaches the home panel with a score and colours the shield', async () => {
  await withPage({}, async (p) => {
    await p.useFree();
    assert.equal(await p.currentScreen(), 'inicio');
    const total = await p.waitForScore();
    assert.ok(total > 0 && total <= 100);
    await p.waitForGaugeToSettle();
    assert.equal(await p.gaugeNumber(), total);
    const saved = await p.stored();
    assert.equal(saved.mode, 'publico');
    for (const k of ['installedAt', 'lastMaint']) assert.equal(typeof saved[k], 'number', k);
    assert.deepEqual([saved.autostart, saved.reminders, saved.autoPerf], [true, true, true]);
    assert.equal(saved.stats.firstScore, total);
    assert.equal(saved.health.ok, true);
    const tray = await p.tray();
    assert.equal(tray.tip, `Vorquel Vardelo · Salud ${total}/100`);
    assert.ok(['green', 'amber', 'red'].includes(tray.color));
    assert.match(await p.page.locator('.nav-who').innerText(), /^Gratis, sin cuenta · v1\.0\.0$/);
    await p.page.getByRole('button', { name: 'Ver detalle del puntaje' }).click();
    assert.equal(await p.page.locator('.detail li').count(), 8);
    await p.page.getByRole('button', { name: 'Ocultar detalle del puntaje' }).click();
    assert.equal(await p.page.locator('.detail').count(), 0);
  });
});

test('link screen: the three errors, and nothing is stored for them', async () => {
  await withPage({}, async (p) => {
    await p.chooseCustomer();
    assert.equal(await p.heading(), 'Vinculá tu equipo');
    await p.page.waitForFunction(() => document.activeElement && document.activeElement.id === 'lk-order');
    await p.link();
    assert.equal(await p.linkError(), 'Escribí el número de orden.');
    await p.typeOrder('4a5-21');
    assert.equal(await p.page.getByLabel('Número de orden').inputValue(), '4521');
    assert.equal(await p.linkError(), '', 'typing clears the error');
    await p.typeDni('12x3');
    await p.link();
    assert.equal(await p.linkError(), 'Poné los últimos 4 números de tu DNI.');
    await p.typeDni('0000');
    await p.link();
    await p.page.locator('#lk-err', { hasText: 'No encontramos' }).waitFor();
    assert.equal(await p.linkError(), 'No encontramos esa orden con ese DNI. Revisá los números.');
    const saved = await p.stored();
    assert.equal(saved.mode, undefined);
    assert.equal(saved.order, undefined);
    await p.back();
    assert.equal(await p.isWelcome(), true);
  });
});

test('a 6-digit test order: "Service vencido" on the home panel and a red shield', async () => {
  await withPage({}, async (p) => {
    await p.chooseCustomer();
    await p.typeOrder('999999');
    await p.link();
    await p.waitForToast('Orden de prueba: service hecho hace 13 meses.');
    assert.equal(await p.currentScreen(), 'inicio');
    const row = await p.serviceRow();
    assert.match(row, /^Service vencido Pasó más de un año desde la última limpieza\. Conviene hacerla pronto\. Orden #999999 \(de prueba\)\./);
    assert.equal((await p.tray()).color, 'red');
    await p.waitForScore();
    assert.equal((await p.tray()).color, 'red', 'the score does not outrank the overdue service');
    assert.match((await p.tray()).tip, / · Service vencido$/);
    const saved = await p.stored();
    assert.equal(saved.vinculo, 'prueba');
    assert.equal(saved.testOrder, true);
    assert.equal(saved.cliente, 'Equipo de prueba');
    assert.match(await p.page.locator('.nav-who').innerText(), /^Cliente de Vorquel · orden #999999 · v1\.0\.0$/);
  });
});

test('linking: confirmed by the shop, and provisional when the shop cannot be reached', async () => {
  await withPage({}, async (p) => {
    await p.chooseCustomer();
    await p.typeOrder('4521');
    await p.typeDni('1234');
    await p.link();
    await p.page.locator('button', { hasText: 'Verificando…' }).waitFor();
    await p.waitForToast('Equipo vinculado, María. Te vamos a avisar cuándo le toca el service.');
    const saved = await p.stored();
    assert.equal(saved.vinculo, 'verificado');
    assert.equal(saved.cliente, 'María');
    assert.equal(saved.dni4, undefined);
    assert.match(await p.serviceRow(), /^Service al día Próximo service: .+\. Orden #4521\.$/);
  });
  await withPage({}, async (p) => {
    await p.chooseCustomer();
    await p.typeOrder('0452');
    await p.typeDni('1234');
    await p.link();
    await p.waitForToast('No pudimos confirmar con Vorquel ahora, pero lo vinculamos igual. Lo revisamos solo más tarde.');
    const saved = await p.stored();
    assert.equal(saved.vinculo, 'provisorio');
    assert.equal(saved.cliente, null);
    assert.equal(JSON.stringify(saved).includes('1234'), false, 'the ID digits never reach the browser storage');
    const calls = await p.hostCalls();
    assert.equal(calls.filter((c) => c === 'ps:register' || c === 'ps:shop_icon').length, 0, 'registration is skipped in the demo');
  });
});

test('navigation collapses under 760 px whatever the setting says', async () => {
  await withPage({ cfg: { mode: 'publico', theme: 'dark', health: storedHealth() } }, async (p) => {
    assert.equal(Math.round(await p.navWidth()), 212);
    assert.equal(await p.toggleVisible(), true);
    await p.resize(759, 720);
    await p.page.waitForFunction(() => document.getElementById('win').classList.contains('lt760'));
    await p.page.waitForTimeout(300);
    assert.equal(Math.round(await p.navWidth()), 62);
    assert.equal(await p.toggleVisible(), false);
    assert.equal(await p.page.locator('.nav-item .lbl').first().isVisible(), false);
    await p.resize(760, 720);
    await p.page.waitForFunction(() => !document.getElementById('win').classList.contains('lt760'));
    await p.page.waitForTimeout(300);
    assert.equal(Math.round(await p.navWidth()), 212);
    await p.collapseMenu();
    await p.page.waitForTimeout(300);
    assert.equal(Math.round(await p.navWidth()), 62);
    assert.equal(await p.page.locator('.nav-toggle').getAttribute('title'), 'Mostrar nombres');
    assert.equal((await p.stored()).navMini, true);
  });
});

test('deep links: an unknown page id leaves the screen, a known one switches to it', async () => {
  await withPage({ cfg: { mode: 'publico', theme: 'dark', health: storedHealth() } }, async (p) => {
    await p.goTo('Salud');
    assert.equal(await p.currentScreen(), 'salud');
    for (const bad of ['nada', '', 'INICIO', 'constructor', null]) {
      await p.openPageEvent(bad);
      assert.equal(await p.currentScreen(), 'salud', `open-page ${JSON.stringify(bad)}`);
    }
    await p.openPageEvent('limpieza');
    assert.equal(await p.currentScreen(), 'limpieza');
    assert.equal(await p.heading(), 'Liberar espacio');
  });
});

test('the gauge animates once and does not replay on return to the home panel', async () => {
  await withPage({ cfg: { mode: 'publico', theme: 'dark', health: storedHealth() } }, async (p) => {
    const total = await p.waitForScore();
    // The first draw counts up from 0 (an animation that a slow machine may already have ended).
    assert.match(await p.page.locator('#gauge').getAttribute('data-anim'), /^(run|done)$/);
    await p.waitForGaugeToSettle();
    await p.goTo('Optimizar');
    await p.goTo('Inicio');
    assert.equal(await p.gaugeNumber(), total);
    assert.equal(await p.page.locator('#gauge').getAttribute('data-anim'), 'none');
  });
});

test('values from scripts and the stored document are shown as text, never as markup', async () => {
  const evil = '<img src=x onerror="window.__owned=1">';
  // A customer, so that the stored order number is on show: in the navigation and the service row.
  const cfg = {
    mode: 'cliente',
    vinculo: 'verificado',
    lastService: Date.now() - 2 * MONTH,
    theme: 'dark',
    health: storedHealth({ pc: { maker: evil, model: '<b>M</b>', ramUsedPct: 40, ramBytes: GiB, os: 'Win' }, av: [{ name: evil, enabled: true, upToDate: false }] }),
    order: '<img src=y onerror="window.__owned=2"><i>1</i>',
  };
  await withPage({ cfg }, async (p) => {
    await p.waitForScore();
    assert.match(await p.page.locator('.home-head .sub').innerText(), /^<img src=x onerror="window.__owned=1"> <b>M<\/b> · Win$/);
    assert.equal(await p.page.locator('.nav-who').innerText(), `Cliente de Vorquel · orden #${cfg.order} · v1.0.0`);
    assert.ok((await p.serviceRow()).endsWith(` Orden #${cfg.order}.`), await p.serviceRow());
    await p.page.getByRole('button', { name: 'Ver detalle del puntaje' }).click();
    assert.match(await p.page.locator('.detail').innerText(), /<img src=x/);
    assert.equal(await p.page.locator('#win img').count(), 0);
    const made = await p.page.evaluate(() => [...document.querySelectorAll('#win b, #win i')].filter((e) => e.textContent === 'M' || e.textContent === '1').length);
    assert.equal(made, 0, 'elements made from stored text');
    assert.equal(await p.page.evaluate(() => window.__owned), undefined);
  });
});

test('a stored service date that is not a time: the page still starts, draws the panel without a service row and colours the shield', async () => {
  for (const lastService of [9e15, 'abc']) {
    await withPage({ cfg: { mode: 'cliente', order: '4521', vinculo: 'verificado', lastService, theme: 'dark', health: storedHealth() } }, async (p) => {
      const total = await p.waitForScore();
      assert.equal(await p.page.locator('.svc').count(), 0, String(lastService));
      assert.equal(await p.page.locator('.nav-who').innerText(), 'Cliente de Vorquel · orden #4521 · v1.0.0');
      assert.equal((await p.tray()).tip, `Vorquel Vardelo · Salud ${total}/100`);
    });
  }
});

test('pasted numbers keep their digits: the length limit applies after non-digits are dropped', async () => {
  await withPage({}, async (p) => {
    await p.chooseCustomer();
    const cases = [
      ['Número de orden', '0012-3456', '00123456'],
      ['Número de orden', 'Orden N° 1234-5678-9', '12345678'],
      ['Últimos 4 del DNI', '12.345.678', '1234'],
      ['Últimos 4 del DNI', '5.678', '5678'],
    ];
    for (const [label, text, want] of cases) {
      await p.paste(label, text);
      assert.equal(await p.page.getByLabel(label).inputValue(), want, `${label} ← ${text}`);
    }
  });
});

test('the code of a screen ends with it: controls of the welcome and link screens do nothing on the home panel', async () => {
  // Both ways off the first screens, then buttons such as a later screen might draw ("← Volver"
  // on the settings screen), clicked on the home panel.
  const ways = [
    ['free use', (p) => p.useFree()],
    [
      'a test order',
      async (p) => {
        await p.chooseCustomer();
        await p.back();
        await p.chooseCustomer();
        await p.typeOrder('99999');
        await p.link();
      },
    ],
  ];
  const leftovers = ['data-act="back"', 'data-act="link"', 'data-act="free"', 'data-act="client"', 'data-door="free"', 'data-door="client"'];
  for (const [way, leave] of ways) {
    await withPage({}, async (p) => {
      await leave(p);
      await p.waitForScore();
      await p.waitForGaugeToSettle();
      for (const attrs of leftovers) {
        const untouched = await p.page.evaluate((a) => {
          const col = document.getElementById('col');
          col.dataset.probe = '1';
          col.insertAdjacentHTML('beforeend', `<button type="button" id="probe" ${a}>x</button>`);
          document.getElementById('probe').click();
          const now = document.getElementById('col');
          document.getElementById('probe')?.remove();
          return !!now && now.dataset.probe === '1';
        }, attrs);
        assert.equal(untouched, true, `${way}: a button with ${attrs} redrew or left the home panel`);
        assert.equal(await p.currentScreen(), 'inicio');
        assert.equal(await p.page.locator('#lk-order').count(), 0);
      }
    });
  }
});

test('theme button, close button and the page scale', async () => {
  await withPage({ cfg: { mode: 'publico', theme: 'dark', health: storedHealth() } }, async (p) => {
    await p.flipTheme();
    assert.equal(await p.theme(), 'light');
    assert.equal((await p.stored()).theme, 'light');
    assert.equal(await p.page.getByRole('button', { name: 'Cambiar tema' }).getAttribute('title'), 'Cambiar entre claro y oscuro');
    await p.closeWindow();
    await p.waitForToast('🔔 Vorquel Vardelo sigue activo: Lo encontrás al lado del reloj. Para cerrarlo del todo: clic derecho en el escudo › Salir.');
    assert.equal((await p.stored()).trayHintShown, true);
    assert.equal(await p.page.evaluate(() => window.kxDemo.state.hidden), true);
    await p.page.getByRole('button', { name: 'Maximizar' }).click();
    await p.page.getByRole('button', { name: 'Restaurar' }).waitFor();
    const cases = [[2120, 1440, '1.5'], [1060, 720, '1'], [1590, 900, '1.25']];
    for (const [w, h, z] of cases) {
      await p.resize(w, h);
      await p.page.waitForFunction((want) => document.documentElement.style.zoom === want, z);
    }
  });
});
