// The share dialog in the real host binary: the card lands as a PNG in the Pictures folder (here
// the XDG one, with a non-ASCII name) and decodes back to the card; Explorer's stand-in and the
// browser are recorded by an opener script instead of being started.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { VardeloPage } from '../support/vardelo_page.js';
import { ShareDialog } from '../support/share_page.js';
import { decodePng } from '../support/png.js';
import { sampleHealth, GiB } from '../support/fixtures.js';
import { ringColor } from '../../../ui/js/share_card_model.js';

const BIN = process.env.KX_HOST_BIN || '';
const skip = !(BIN && fs.existsSync(BIN)) && 'host binary not built (KX_HOST_BIN)';
const APP_ID = 'ar.com.vorquel.mantenimiento';

let root;
let pictures;
let opened;
let host;
let bridge;

async function waitFor(fn, what, ms = 15000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

before(async () => {
  if (skip) return;
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'kx-share-host-'));
  pictures = path.join(root, 'Imágenes de José');
  opened = path.join(root, 'opened.log');
  fs.mkdirSync(path.join(root, 'xdg'));
  fs.mkdirSync(path.join(root, 'Desktop'));
  fs.writeFileSync(path.join(root, 'xdg', 'user-dirs.dirs'), `XDG_DESKTOP_DIR="${path.join(root, 'Desktop')}"\nXDG_PICTURES_DIR="${pictures}"\n`);
  const opener = path.join(root, 'opener.sh');
  fs.writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
  const data = path.join(root, APP_ID);
  fs.mkdirSync(data);
  fs.writeFileSync(
    path.join(data, 'config.json'),
    JSON.stringify({ mode: 'publico', theme: 'dark', autostart: false, health: sampleHealth(), junkLeft: 0, stats: { firstScore: 50, freedBytes: 2 * GiB, startupDisabled: 1 }, bootHistory: [{ at: 1, sec: 35, boot: 1 }] }),
  );
  host = spawn(BIN, [], {
    env: { ...process.env, KX_SHELL: 'headless', LOCALAPPDATA: root, XDG_CONFIG_HOME: path.join(root, 'xdg'), KX_OPENER: opener },
    stdio: 'ignore',
  });
  const file = path.join(data, 'bridge.json');
  bridge = await waitFor(() => {
    try {
      return JSON.parse(fs.readFileSync(file, 'utf8'));
    } catch {
      return null;
    }
  }, 'bridge.json');
});

after(async () => {
  if (!host) return;
  const ended = new Promise((r) => host.once('exit', r));
  try {
    await fetch(`${bridge.url}/invoke`, { method: 'POST', headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${bridge.token}` }, body: JSON.stringify({ cmd: 'quit', args: {} }), signal: AbortSignal.timeout(5000) });
  } catch {
    /* already gone */
  }
  const t = setTimeout(() => host.kill('SIGKILL'), 5000);
  await ended;
  clearTimeout(t);
  fs.rmSync(root, { recursive: true, force: true });
});

const lines = () => (fs.existsSync(opened) ? fs.readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []);

test('the card is saved once into Pictures/Vorquel, shown in the file manager, and decodes to the card', { skip }, async () => {
  const vp = await VardeloPage.open(`${bridge.url}/#token=${bridge.token}`);
  try {
    const s = new ShareDialog(vp);
    const score = await vp.waitForScore();
    await s.open();
    assert.equal(await s.click('Guardar imagen'), 'Guardada en Imágenes › Vorquel.');
    const file = path.join(pictures, 'Vorquel', `mi-pc-vorquel-${new Date().toISOString().slice(0, 10)}.png`);
    assert.deepEqual(fs.readdirSync(path.join(pictures, 'Vorquel')), [path.basename(file)]);
    const img = decodePng(fs.readFileSync(file));
    assert.deepEqual([img.width, img.height], [1080, 1350]);
    const ring = img.at(540, 500);
    const want = [1, 3, 5].map((i) => parseInt(ringColor(score).slice(i, i + 2), 16));
    assert.ok(want.every((v, i) => Math.abs(ring[i] - v) <= 3), `ring ${ring} for score ${score}`);
    // Three tiles (freed space, one program, the boot): the last one ends at x 1000.
    const lum = (p) => p[0] + p[1] + p[2];
    assert.ok(lum(img.at(994, 1135)) > lum(img.at(1006, 1135)) + 20);
    await waitFor(() => lines().includes(path.join(pictures, 'Vorquel')), 'the folder shown');

    // Copying uses the same file; the clipboard script cannot reach a Windows clipboard here, and
    // the dialog says so instead of claiming success.
    const mtime = fs.statSync(file).mtimeMs;
    assert.match(await s.click('Copiar imagen', 120000), /^No se pudo copiar(\. Probá con Guardar imagen\.|: .+)$/);
    await s.press('Compartir por WhatsApp');
    const wa = await waitFor(() => lines().find((l) => l.startsWith('https://wa.me/?text=')), 'the WhatsApp link', 120000);
    assert.equal(new URL(wa).searchParams.get('text'), `Mirá cómo quedó mi PC con Vorquel Vardelo: ${score}/100 🚀 Es gratis: https://vorquel.com.ar/vardelo`);
    assert.equal(fs.statSync(file).mtimeMs, mtime, 'the dialog saved only once');
    assert.deepEqual(vp.errors, []);
  } finally {
    await vp.close();
  }
});
