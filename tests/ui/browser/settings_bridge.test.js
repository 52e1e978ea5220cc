// Through a host's bridge (where the demo's shortcuts do not apply): the routine confirms a
// provisional customer link with the shop, and the autostart switch registers the program again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startFakeBridge } from '../support/fake_bridge.js';
import { VardeloPage, UI_DIR } from '../support/vardelo_page.js';
import { SettingsScreen } from '../support/settings_page.js';

async function eventually(fn, what, ms = 5000) {
  const end = Date.now() + ms;
  while (!fn()) {
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

test('the routine confirms a provisional link 15 s after start; the settings screen shows it', async () => {
  const last = Date.now() - 40 * 86400000;
  const host = await startFakeBridge(UI_DIR, {
    cfg: { mode: 'cliente', order: '4711', vinculo: 'provisorio', dni4: '1234', lastService: Date.now() - 86400000, lastServiceReminder: 5, lastRunVersion: '2.3.4' },
    scripts: { verify: { ok: true, valido: true, cliente: 'María', lastService: last } },
  });
  const p = await VardeloPage.open(`${host.url}/#token=${host.token}`);
  try {
    const s = new SettingsScreen(p);
    await s.open();
    assert.match(await s.client().locator('.a-txt span').innerText(), /^Sin confirmar con Vorquel todavía/);
    const verify = () => host.calls.filter((c) => c.cmd === 'ps' && c.args.name === 'verify');
    await new Promise((r) => setTimeout(r, 12000));
    assert.equal(verify().length, 0, 'not before 15 s');
    await eventually(() => verify().length === 1 && host.state.cfg.vinculo === 'verificado', 'the re-check', 8000);
    assert.deepEqual(verify()[0].args.args, { url: 'https://app.vorquel.com.ar/api/verificar-orden', order: '4711', dni: '1234' });
    assert.equal(host.state.cfg.cliente, 'María');
    assert.equal(host.state.cfg.lastService, last);
    assert.equal(host.state.cfg.lastServiceReminder, 0);
    assert.equal('dni4' in host.state.cfg, false);
    // The settings screen on show is redrawn with the confirmed link.
    await s.client().locator('b', { hasText: 'Equipo vinculado · orden #4711 · María' }).waitFor();
    assert.doesNotMatch(await s.client().locator('.a-txt span').innerText(), /Sin confirmar/);
    assert.deepEqual(p.errors, []);
  } finally {
    await p.close();
    await host.close();
  }
});

test('switching "Abrir al iniciar Windows" off registers again without the autostart entry', async () => {
  const host = await startFakeBridge(UI_DIR, { cfg: { mode: 'publico', autostart: true, lastRunVersion: '2.3.4' } });
  const p = await VardeloPage.open(`${host.url}/#token=${host.token}`);
  try {
    const s = new SettingsScreen(p);
    const regs = () => host.calls.filter((c) => c.cmd === 'ps' && c.args.name === 'register').map((c) => c.args.args.autostart);
    await eventually(() => regs().length === 1, 'the registration at start');
    await s.open();
    await s.switchOf('Abrir al iniciar Windows').click();
    await eventually(() => regs().length === 2, 'the second registration');
    assert.deepEqual(regs(), [true, false]);
    assert.equal(host.state.cfg.autostart, false);
  } finally {
    await p.close();
    await host.close();
  }
});
