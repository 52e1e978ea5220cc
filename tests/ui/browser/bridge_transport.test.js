// The page served by a host over the loopback bridge: it must take its token from the fragment,
// call the host (never the demo), honour the start page and follow "open-page" events.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startFakeBridge } from '../support/fake_bridge.js';
import { VardeloPage, UI_DIR } from '../support/vardelo_page.js';

/** Waits until `fn` holds (the page's background work is not awaited by anyone). */
async function eventually(fn, what, ms = 5000) {
  const end = Date.now() + ms;
  while (!fn()) {
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

test('through the bridge: start page, saves, shield and deep links reach the host', async () => {
  const host = await startFakeBridge(UI_DIR, {
    cfg: { mode: 'publico', theme: 'light', lastRunVersion: '2.3.3', autoUpdFrom: '2.3.3', autoUpdAt: Date.now() - 60000 },
    startPage: 'salud',
  });
  const p = await VardeloPage.open(`${host.url}/#token=${host.token}`);
  try {
    assert.equal(await p.page.evaluate(() => window.kxDemo), undefined, 'no demo back end when a host served the page');
    assert.equal(await p.currentScreen(), 'salud');
    assert.equal(await p.theme(), 'light');
    assert.equal(await p.page.locator('.tb-ver').innerText(), 'v2.3.4');
    const cmds = host.calls.map((c) => c.cmd);
    assert.deepEqual(cmds.slice(0, 2), ['app_info', 'config_get']);
    assert.ok(cmds.includes('take_page'));
    assert.equal(host.state.unauthorised, 0);

    // The first start of a new version is recorded and sent at once.
    await eventually(() => host.state.cfg.lastRunVersion === '2.3.4', 'the version record');
    assert.equal(host.state.cfg.lastRunVersion, '2.3.4');
    assert.equal(host.state.cfg.updatedTo, '2.3.4');
    assert.equal(host.state.cfg.updatedAuto, true);

    // Registration runs at every start with a mode, with the facts the host gave.
    await eventually(() => host.calls.some((c) => c.cmd === 'ps' && c.args.name === 'register'), 'registration');
    const reg = host.calls.find((c) => c.cmd === 'ps' && c.args.name === 'register');
    assert.deepEqual(reg.args.args, { exe: '/opt/vorquel', icon: '/d/vardelo.png', aumid: 'Vorquel.Mantenimiento', autostart: true });
    await eventually(() => host.state.cfg.shopIconVer, 'the shop shortcut');
    const shop = host.calls.find((c) => c.cmd === 'ps' && c.args.name === 'shop_icon');
    assert.match(shop.args.args.url, /^https:\/\/.+\?utm_source=vorquel-vardelo$/);
    assert.equal(shop.args.args.icon, '/d/tienda-icono.ico');
    assert.equal(host.state.cfg.shopIconVer, '2.3.4');

    assert.deepEqual(host.state.tray, { color: 'blue', tip: 'Vorquel Vardelo' });

    await eventually(() => host.subscribers() === 1, 'the page to listen for events');
    host.emit('open-page', 'nada');
    host.emit('open-page', 'velocidad');
    await p.page.waitForFunction(() => document.querySelector('.nav-item[aria-current="page"]').dataset.go === 'velocidad');

    // A failing health script keeps the panel in its "checking" form instead of breaking it.
    await p.goTo('Inicio');
    await p.page.locator('.tiles-wait').waitFor();
    assert.equal(await p.gaugeTotal(), null);
    assert.deepEqual(p.errors, []);
  } finally {
    await p.close();
    await host.close();
  }
});

test('a host whose facts and settings cannot be read: first-run welcome with the built-in version', async () => {
  const host = await startFakeBridge(UI_DIR, { cfg: { mode: 'publico' }, fail: ['app_info', 'config_get', 'config_set', 'take_page', 'set_tray'] });
  const p = await VardeloPage.open(`${host.url}/#token=${host.token}`);
  try {
    assert.equal(await p.isWelcome(), true);
    assert.equal(await p.theme(), 'dark');
    assert.equal(await p.page.locator('.tb-ver').innerText(), 'v1.0.0');
    assert.equal(host.calls.some((c) => c.cmd === 'config_set'), false, 'no version record without a version from the host');
    // Saving keeps failing; the page carries on from memory.
    await p.useFree();
    assert.equal(await p.currentScreen(), 'inicio');
    await eventually(() => host.calls.some((c) => c.cmd === 'config_set' && c.args.cfg.mode === 'publico'), 'the attempt to save the chosen mode');
    const reg = host.calls.find((c) => c.cmd === 'ps' && c.args.name === 'register');
    assert.deepEqual(reg.args.args, { exe: '', icon: '', aumid: '', autostart: true }, 'registration sends empty paths');
    assert.deepEqual(p.errors, []);
  } finally {
    await p.close();
    await host.close();
  }
});
