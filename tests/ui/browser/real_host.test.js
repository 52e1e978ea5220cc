// The page in the real host binary, started headless, reached the way its own window reaches
// it: through bridge.json and the token in the fragment. Steps whose host commands do not exist
// yet are skipped with the missing command named.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn, spawnSync } from 'node:child_process';
import { VardeloPage } from '../support/vardelo_page.js';
import { createDemoBackend } from '../../../ui/js/demo.js';

const BIN = process.env.KX_HOST_BIN || '';
const haveBin = BIN && fs.existsSync(BIN);

let dataRoot;
let hostProc;
let bridge;

function hostEnv() {
  // The scripts the page runs at a first start may write to the desktop (the shop shortcut):
  // point the desktop folder into the test's own folder.
  return { ...process.env, KX_SHELL: 'headless', LOCALAPPDATA: dataRoot, XDG_CONFIG_HOME: path.join(dataRoot, 'xdg') };
}

async function waitFor(fn, what, ms = 15000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function invoke(cmd, args = {}, ms = 10000) {
  const res = await fetch(`${bridge.url}/invoke`, {
    signal: AbortSignal.timeout(ms),
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${bridge.token}` },
    body: JSON.stringify({ cmd, args }),
  });
  return res.json();
}

/** The first of `cmds` the host does not know, or null when it answers them all. */
async function missing(...cmds) {
  for (const c of cmds) {
    const r = await invoke(c, c === 'config_set' ? { cfg: await invoke('config_get').then((x) => x.ok) } : {});
    if (r && typeof r.err === 'string' && /desconocido|unknown|not found/i.test(r.err)) return c;
  }
  return null;
}

before(async () => {
  if (!haveBin) return;
  dataRoot = fs.mkdtempSync(path.join(os.tmpdir(), 'kx-host-ui-'));
  fs.mkdirSync(path.join(dataRoot, 'xdg'));
  fs.mkdirSync(path.join(dataRoot, 'Desktop'));
  fs.writeFileSync(path.join(dataRoot, 'xdg', 'user-dirs.dirs'), `XDG_DESKTOP_DIR="${path.join(dataRoot, 'Desktop')}"\n`);
  hostProc = spawn(BIN, [], { env: hostEnv(), stdio: 'ignore' });
  const file = await waitFor(() => {
    for (const d of fs.existsSync(dataRoot) ? fs.readdirSync(dataRoot) : []) {
      const f = path.join(dataRoot, d, 'bridge.json');
      if (fs.existsSync(f)) return f;
    }
    return null;
  }, 'bridge.json');
  bridge = await waitFor(() => {
    try {
      return JSON.parse(fs.readFileSync(file, 'utf8'));
    } catch {
      return null;
    }
  }, 'a complete bridge.json');
  bridge.dataDir = path.dirname(file);
});

after(async () => {
  if (!hostProc) return;
  const ended = new Promise((r) => hostProc.once('exit', r));
  try {
    await invoke('quit');
  } catch {
    /* already gone */
  }
  const t = setTimeout(() => hostProc.kill('SIGKILL'), 5000);
  await ended;
  clearTimeout(t);
  fs.rmSync(dataRoot, { recursive: true, force: true });
});

test('the demo back end answers the host facts with the fields the real host gives', { skip: !haveBin && 'host binary not built (KX_HOST_BIN)' }, async () => {
  const demo = createDemoBackend({ storage: null, delayScale: 0 });
  for (const cmd of ['app_info', 'boot_info', 'power_state']) {
    const real = await invoke(cmd);
    assert.ok(real && real.ok && typeof real.ok === 'object', `${cmd}: ${JSON.stringify(real)}`);
    assert.deepEqual(Object.keys(await demo.call(cmd)).sort(), Object.keys(real.ok).sort(), cmd);
  }
});

let page;

test('the page loads from the host through the bridge', { skip: !haveBin && 'host binary not built (KX_HOST_BIN)' }, async () => {
  // The page waits for these before its first drawing; a host that never answers one of them
  // leaves the window blank, so name the command rather than time out on the page.
  for (const cmd of ['app_info', 'config_get', 'take_page']) {
    await invoke(cmd, {}, 5000).catch((e) => assert.fail(`the host did not answer ${cmd} (${e.name})`));
  }
  page = await VardeloPage.open(`${bridge.url}/#token=${bridge.token}`);
  assert.equal(await page.page.evaluate(() => window.kxDemo), undefined);
  assert.equal(await page.isWelcome(), true, 'a fresh data folder starts at the welcome screen');
  assert.deepEqual(page.errors, []);
});

test('a first run saves config.json in the data folder', { skip: !haveBin && 'host binary not built (KX_HOST_BIN)' }, async () => {
  assert.ok(page, 'the page did not load (see the previous test)');
  assert.equal(await missing('config_get', 'config_set'), null, 'the host answers the settings commands');
  await page.useFree();
  const cfgFile = path.join(bridge.dataDir, 'config.json');
  const saved = await waitFor(() => {
    try {
      const c = JSON.parse(fs.readFileSync(cfgFile, 'utf8'));
      return c.mode === 'publico' ? c : null;
    } catch {
      return null;
    }
  }, 'config.json with the chosen mode');
  assert.equal(saved.theme, 'dark');
  assert.equal(typeof saved.installedAt, 'number');
  assert.equal(saved.autostart, true);
  return undefined;
});

test('a second launch with a deep link switches the screen', { skip: !haveBin && 'host binary not built (KX_HOST_BIN)' }, async () => {
  assert.ok(page && (await page.hasNavigation()), 'a mode was chosen, so there is navigation to switch');
  await page.goTo('Salud');
  const second = spawnSync(BIN, ['vorquel-mantenimiento:open?page=limpieza&x=1'], { env: hostEnv(), timeout: 10000, killSignal: 'SIGKILL' });
  assert.notEqual(second.status, null, 'the second launch handed over instead of running on');
  assert.equal(second.status, 0, 'the second launch hands over and ends');
  await page.page.waitForFunction(() => document.querySelector('.nav-item[aria-current="page"]')?.dataset.go === 'limpieza', null, { timeout: 10000 });
  assert.equal(await page.heading(), 'Liberar espacio');
  await page.close();
  page = null;
  return undefined;
});

after(async () => {
  if (page) await page.close();
});
