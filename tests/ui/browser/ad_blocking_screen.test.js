// "Bloquear anuncios" against the demo back end: the network test steering the main button, the
// extension stores by default browser, switching on and off (each adapter back to its own
// servers), a second activation keeping the first record of each adapter, and failures' toasts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withPage as withPageAt, useDemoServer } from '../support/vardelo_page.js';
import { SwitchesScreens } from '../support/switches_page.js';
import { sampleHealth } from '../support/fixtures.js';

const WIFI = '{6A1F0C2E-8D3B-4C55-9E0A-1B2C3D4E5F60}';
const ETH = '{0B7E5D21-3C4A-4F8B-A2D1-6E7F8091A2B3}';
const NEW = '{5C2D9A10-7E4B-4A61-8F3C-0D1E2F3A4B5C}';
const AG = ['94.140.14.14', '94.140.15.15', '2a10:50c0::ad1:ff', '2a10:50c0::ad2:ff'];

const server = useDemoServer();

const baseCfg = (over = {}) => ({ mode: 'publico', health: sampleHealth(), ...over });

/** Opens the page with the demo machine set by `setup` (a function of the switches' state) first. */
async function withScreen(cfg, setup, fn, opts = {}) {
  await withPageAt(`${server.url}/`, { cfg, ...opts }, async (vp) => {
    const s = new SwitchesScreens(vp);
    if (setup) await s.sw(setup);
    await s.recordArgs();
    await fn(s, vp);
  });
}

test('each verdict of the network test: the line, and the main button it steers', async () => {
  const slowTail = 'En tu conexión puede notarse un poco: algunas páginas pueden tardar un instante más en abrir la primera vez. Podés activarlo igual y desactivarlo si lo notás.';
  const rows = [
    ['ok', '✓ Probado con tu conexión: anda bien.', 'Activar bloqueo', true],
    ['mild', '✓ Probado con tu conexión: anda bien.', 'Activar bloqueo', true],
    ['slow', `⚠ ${slowTail}`, 'Activar igual', true],
    ['blocked', '⚠ Tu red no deja usar el bloqueo (puede ser una red de empresa, de facultad o con filtro). Si lo activamos te quedarías sin internet, así que en esta conexión no se puede.', 'Activar bloqueo', false],
  ];
  await withScreen(baseCfg(), null, async (s, vp) => {
    await s.openAdBlocking();
    await s.waitForTest();
    for (const [verdict, line, label, enabled] of rows) {
      await s.sw(`(st) => { st.verdict = ${JSON.stringify(verdict)}; }`);
      await vp.page.evaluate(async () => {
        const { state } = await import('/js/state.js');
        delete state.cache.dnsBench;
        await (await import('/js/screens/ad_blocking.js')).runBench();
      });
      await s.waitForTest();
      assert.equal(await s.testLine(), line, verdict);
      assert.equal(await s.activateLabel(), label, verdict);
      assert.equal(await s.activateButton().isEnabled(), enabled, verdict);
    }
  });
});

test('the button waits for the test: disabled with "Probando con tu conexión…" while it runs', async () => {
  await withScreen(baseCfg(), null, async (s, vp) => {
    await s.openAdBlocking();
    await vp.page.locator('.ab-test[role="status"]', { hasText: 'Probando con tu conexión…' }).waitFor();
    assert.equal(await s.activateButton().isDisabled(), true);
    await s.waitForTest();
    assert.equal(await s.activateButton().isEnabled(), true);
    assert.equal((await s.calls('dns_block')).length >= 2, true, 'state read and test run on arrival');
  }, { speed: 2 });
});

test('a Brave default browser names Chrome on the main button; the links name Edge and Firefox and open their stores', async () => {
  for (const [browser, main, links] of [['BraveHTML', 'Chrome', ['Para Edge', 'Para Firefox']], ['MSEdgeHTM', 'Edge', ['Para Chrome', 'Para Firefox']], ['IE.HTTPS', 'Chrome', ['Para Edge', 'Para Firefox']]]) {
    await withScreen(baseCfg(), `(st) => { st.browser = ${JSON.stringify(browser)}; }`, async (s, vp) => {
      await s.openAdBlocking();
      await vp.page.locator('.ab-ext .btn', { hasText: `Instalar en ${main}` }).waitFor();
      assert.deepEqual(await s.storeLinks(), links, browser);
      assert.match(await s.extensionText(), new RegExp(`tienda oficial de ${main}: lo agregás vos`));
      await s.storeButton().click();
      await vp.page.locator('.ab-ext .link', { hasText: 'Para Firefox' }).click();
      const opened = (await s.sent('open_external')).map((a) => a.url);
      assert.equal(opened.length, 2);
      assert.match(opened[0], main === 'Edge' ? /^https:\/\/microsoftedge\.microsoft\.com\/addons\/.*ublock-origin-lite/ : /^https:\/\/chromewebstore\.google\.com\/.*ublock-origin-lite/);
      assert.match(opened[1], /^https:\/\/addons\.mozilla\.org\/.*ublock-origin/);
    });
  }
});

test('switching on stores each adapter\'s own servers; switching off gives them back in order and removes our DoH entries', async () => {
  await withScreen(baseCfg(), null, async (s, vp) => {
    await s.openAdBlocking();
    await s.waitForTest();
    assert.match(await s.dnsNotice(), /en vez de en tu proveedor de internet, y van cifradas\. Antes de cambiarlo/);
    await s.activateButton().click();
    await vp.waitForToast('Listo: bloqueo de anuncios activado.');
    await s.waitForHero('Bloqueo de anuncios activo');
    const saved = (await vp.stored()).adblock;
    assert.equal(saved.on, true);
    assert.deepEqual(saved.backup, [
      { guid: WIFI, name: 'Wi-Fi', v4: '', v6: '' },
      { guid: ETH, name: 'Ethernet', v4: '192.168.1.10,8.8.8.8', v6: '' },
    ]);
    assert.deepEqual(saved.dohAdded, AG);
    assert.ok(Date.now() - saved.at < 60000);
    assert.deepEqual(await s.sent('ps_admin', 'dns_block'), [{ mode: 'on' }]);
    // The state is read again with the live check, and a new test runs.
    await vp.page.locator('.ab-verified').waitFor();
    assert.equal(await s.verifiedLine(), '✓ Comprobado: los anuncios se están bloqueando.');
    const gets = (await s.sent('ps', 'dns_block')).filter((a) => a.mode === 'get');
    assert.deepEqual(gets.at(-1), { mode: 'get', verify: true });
    await s.waitForTest();

    await s.deactivateButton().click();
    await vp.waitForToast('Listo: el DNS quedó como lo tenías.');
    await s.waitForHero('Sacá la publicidad de tu PC');
    assert.deepEqual((await s.sent('ps_admin', 'dns_block'))[1], { mode: 'off', backup: saved.backup, dohAdded: AG });
    assert.deepEqual(await s.servers(), { [WIFI]: '', [ETH]: '192.168.1.10,8.8.8.8' });
    assert.deepEqual(await s.sw((st) => [...st.doh]), []);
    assert.deepEqual((await vp.stored()).adblock, { on: false });
    const after = (await s.sent('ps', 'dns_block')).filter((a) => a.mode === 'get');
    assert.deepEqual(after.at(-1), { mode: 'get', verify: false });
  });
});

test('a second activation keeps the first record of each adapter, so "off" still returns the settings from before', async () => {
  await withScreen(baseCfg(), null, async (s, vp) => {
    await s.openAdBlocking();
    await s.waitForTest();
    await s.activateButton().click();
    await vp.waitForToast('Listo: bloqueo de anuncios activado.');
    const first = (await vp.stored()).adblock;

    // A new card appears; the screen names it until blocking is switched on again.
    await s.sw((st) => {
      st.newAdapter = true;
    });
    await vp.goTo('Inicio');
    await vp.page.evaluate(async () => {
      const { state } = await import('/js/state.js');
      delete state.cache.dns;
    });
    await s.openAdBlocking();
    await vp.page.locator('.ab-uncovered').waitFor();
    assert.equal(await s.uncovered(), 'Ethernet 2 no tiene el bloqueo (quizás es una placa nueva). Desactivá y volvé a activar para sumarla.');

    await s.runTask('ad_blocking', 'dnsOn');
    const second = (await vp.stored()).adblock;
    assert.deepEqual(second.backup, [...first.backup, { guid: NEW, name: 'Ethernet 2', v4: '', v6: '' }]);
    assert.deepEqual(second.dohAdded, AG);
    // The demo's second "on" recorded the adapters already on the service as automatic.
    const answer = await vp.page.evaluate(() => window.kxDemo.state.sw.servers.get('{0B7E5D21-3C4A-4F8B-A2D1-6E7F8091A2B3}').v4);
    assert.equal(answer, '94.140.14.14,94.140.15.15');

    await s.deactivateButton().click();
    await vp.waitForToast('Listo: el DNS quedó como lo tenías.');
    assert.deepEqual(await s.servers(), { [WIFI]: '', [ETH]: '192.168.1.10,8.8.8.8', [NEW]: '' });
  });
});

test('failures: declined prompt, adapters that could not change, a rejected run; nothing stored and the state kept', async () => {
  await withScreen(baseCfg(), null, async (s, vp) => {
    await s.openAdBlocking();
    await s.waitForTest();
    await vp.page.evaluate(() => {
      window.kxDemo.state.declineElevation = true;
    });
    await s.activateButton().click();
    await vp.waitForToast('No se activó: hace falta tocar «Sí» en el aviso de Windows.');
    await s.waitForTest();
    assert.equal(((await vp.stored()) || {}).adblock, undefined);

    await vp.page.evaluate(() => {
      window.kxDemo.state.declineElevation = false;
    });
    await s.sw((st) => {
      st.failOn = ['Wi-Fi', 'Ethernet'];
    });
    await s.activateButton().click();
    await vp.waitForToast('No se pudo activar: no se pudo cambiar Wi-Fi, Ethernet');
    await s.waitForTest();
    assert.equal(((await vp.stored()) || {}).adblock, undefined);

    // One adapter changed: the script's ok decides, and only the changed one is recorded.
    await s.sw((st) => {
      st.failOn = ['Ethernet'];
    });
    await s.activateButton().click();
    await vp.waitForToast('Listo: bloqueo de anuncios activado.');
    assert.deepEqual((await vp.stored()).adblock.backup.map((b) => b.name), ['Wi-Fi']);

    await s.sw((st) => {
      st.failOff = ['Wi-Fi'];
    });
    await s.deactivateButton().click();
    await vp.waitForToast('No se pudo desactivar: no se pudo devolver Wi-Fi');
    await s.waitForHero('Bloqueo de anuncios activo');
    assert.equal((await vp.stored()).adblock.on, true, 'the stored state stays on');

    await vp.page.evaluate(() => {
      window.kxDemo.state.declineElevation = true;
    });
    await s.deactivateButton().click();
    await vp.waitForToast('No se desactivó: hace falta tocar «Sí» en el aviso de Windows.');
    await vp.page.evaluate(() => {
      window.kxDemo.state.declineElevation = false;
      window.kxDemo.state.reject.add('dns_block');
    });
    await s.waitForHero('Bloqueo de anuncios activo');
    await s.deactivateButton().click();
    await vp.waitForToast('No se pudo desactivar: el script no respondió');
    assert.equal((await vp.stored()).adblock.on, true);
  });
});

test('a blocking network stops a forced activation before Windows is asked', async () => {
  await withScreen(baseCfg(), (st) => {
    st.verdict = 'blocked';
  }, async (s, vp) => {
    await s.openAdBlocking();
    await s.waitForTest();
    assert.equal(await s.activateButton().isDisabled(), true);
    // A caller that skips the disabled button (or a stale test) still meets the rule.
    await vp.page.evaluate(async () => {
      const { state } = await import('/js/state.js');
      delete state.cache.dnsBench;
    });
    await s.runTask('ad_blocking', 'dnsOn');
    await vp.waitForToast('En esta red no se puede usar AdGuard: te quedarías sin internet.');
    assert.deepEqual(await s.sent('ps_admin', 'dns_block'), []);
  });
});

test('settings that say on follow a machine without blocking; Windows 10 drops "y van cifradas"; names from the machine are text', async () => {
  const cfg = baseCfg({ adblock: { on: true, backup: [{ guid: WIFI, name: 'Wi-Fi', v4: '', v6: '' }], dohAdded: [], at: 1 } });
  await withScreen(cfg, (st) => {
    st.win11 = false;
  }, async (s, vp) => {
    await s.openAdBlocking();
    await s.waitForHero('Sacá la publicidad de tu PC');
    await vp.page.waitForFunction(() => JSON.parse(localStorage.getItem('kx-demo')).adblock.on === false);
    assert.deepEqual((await vp.stored()).adblock, { on: false });
    assert.match(await s.dnsNotice(), /en vez de en tu proveedor de internet\. Antes de cambiarlo/);
  });

  const xss = '<img src=x onerror=alert(1)>';
  await withScreen(baseCfg({ adblock: { on: true, backup: [], dohAdded: [], at: 1 } }), null, async (s, vp) => {
    await s.answer('dns_block', {
      ok: true, adapters: [{ name: 'Wi-Fi', guid: WIFI, up: true, wifi: true, on: true, servers: '94.140.14.14' }, { name: xss, guid: NEW, up: true, wifi: false, on: false, servers: '' }],
      on: false, any: true, browser: xss, win11: true, verified: false, verdict: 'ok',
    });
    await s.openAdBlocking();
    await vp.page.locator('.ab-uncovered').waitFor();
    assert.equal(await vp.page.locator('.ab-uncovered b').innerText(), xss);
    assert.equal(await vp.page.locator('#col img').count(), 0);
    assert.equal(await s.verifiedLine(), 'Todavía no se nota. Si usás VPN o un DNS del router, puede que no aplique.');
  });
});
