// Share card speed in Debian's Chromium: from the click on "Compartir resultado" (the dialog
// opens and draws the 1080 × 1350 card) and an immediate "Guardar imagen" (PNG encoding, save_png)
// to the saved file. Goal: under 200 ms, so the dialog never waits visibly. Median and worst of 20.
// Run: node bench/ui/share_card.mjs [host binary]   (needs `npm ci` in tests/ui)
// With a host binary the file is really written into a temporary Pictures folder through the
// loopback bridge; without one the demo back end answers save_png at once. Writes
// bench/out/ui_share_card.json.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const support = (f) => pathToFileURL(path.join(root, 'tests/ui/support', f)).href;
const { startStaticServer } = await import(support('static_server.js'));
const { VardeloPage, UI_DIR } = await import(support('vardelo_page.js'));
const { sampleHealth, GiB } = await import(support('fixtures.js'));

const RUNS = 20;
const bin = process.argv[2] || '';
const cfg = { mode: 'publico', theme: 'dark', autostart: false, health: sampleHealth(), junkLeft: 0, stats: { firstScore: 58, freedBytes: 3 * GiB, startupDisabled: 2 }, bootHistory: [{ at: 1, sec: 31, boot: 1 }], bootBaseline: 48, optimizado: true };

let url;
let stop;
let pictures = null;
if (bin) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kx-bench-share-'));
  pictures = path.join(dir, 'Imágenes');
  fs.mkdirSync(path.join(dir, 'xdg'));
  fs.writeFileSync(path.join(dir, 'xdg', 'user-dirs.dirs'), `XDG_PICTURES_DIR="${pictures}"\n`);
  const data = path.join(dir, 'ar.com.vorquel.mantenimiento');
  fs.mkdirSync(data);
  fs.writeFileSync(path.join(data, 'config.json'), JSON.stringify(cfg));
  const host = spawn(bin, [], { env: { ...process.env, KX_SHELL: 'headless', LOCALAPPDATA: dir, HOME: dir, XDG_CONFIG_HOME: path.join(dir, 'xdg'), KX_OPENER: '/bin/true' }, stdio: 'ignore' });
  let bridge = null;
  for (let i = 0; i < 150 && !bridge; i++) {
    await new Promise((r) => setTimeout(r, 100));
    try {
      bridge = JSON.parse(fs.readFileSync(path.join(data, 'bridge.json'), 'utf8'));
    } catch {
      /* not written yet */
    }
  }
  if (!bridge) throw new Error('the host wrote no bridge.json');
  url = `${bridge.url}/#token=${bridge.token}`;
  stop = async () => {
    host.kill('SIGTERM');
    await new Promise((r) => host.once('exit', r));
    fs.rmSync(dir, { recursive: true, force: true });
  };
} else {
  const server = await startStaticServer(UI_DIR);
  url = `${server.url}/`;
  stop = async () => server.close();
}

const vp = await VardeloPage.open(url, { cfg: bin ? null : cfg });
await vp.page.getByRole('button', { name: 'Compartir resultado' }).waitFor();
const runs = [];
for (let i = 0; i < RUNS + 2; i++) {
  const r = await vp.page.evaluate(async () => {
    const marks = () => Object.fromEntries(performance.getEntriesByType('mark').filter((m) => m.name.startsWith('kx-share-')).map((m) => [m.name, m.startTime]));
    performance.clearMarks();
    const t0 = performance.now();
    document.querySelector('[data-act="share"]').click();
    const back = document.querySelector('.modal.share').parentElement;
    back.querySelector('[data-s="save"]').click();
    const msg = back.querySelector('.share-msg');
    await new Promise((resolve) => {
      const obs = new MutationObserver(() => {
        if (msg.textContent.startsWith('Guardada') || msg.textContent.startsWith('No se pudo')) {
          obs.disconnect();
          resolve();
        }
      });
      obs.observe(msg, { childList: true, characterData: true, subtree: true });
    });
    const t1 = performance.now();
    const m = marks();
    const ok = msg.textContent.startsWith('Guardada');
    back.querySelector('[data-s="close"]').click();
    return { total: t1 - t0, draw: m['kx-share-drawn'] - t0, encode: m['kx-share-encoded'] - m['kx-share-drawn'], save: t1 - m['kx-share-encoded'], ok };
  });
  if (!r.ok) throw new Error('saving failed');
  if (i >= 2) runs.push(r); // the first two warm the code paths and the font cache
}
await vp.close();
if (pictures) {
  const saved = fs.readdirSync(path.join(pictures, 'Vorquel'));
  if (saved.length !== 1) throw new Error(`expected one saved file, found ${saved}`);
}
await stop();

const med = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fig = (k) => ({ median: +med(runs.map((r) => r[k])).toFixed(1), worst: +Math.max(...runs.map((r) => r[k])).toFixed(1) });
const out = { backEnd: bin ? 'real host (file written)' : 'demo back end', runs: RUNS, totalMs: fig('total'), drawMs: fig('draw'), encodeMs: fig('encode'), saveMs: fig('save'), loadAverage: os.loadavg()[0], goalMs: 200 };
console.table({ total: out.totalMs, draw: out.drawMs, 'PNG encode': out.encodeMs, save_png: out.saveMs });
console.log(`load average while measuring: ${out.loadAverage.toFixed(1)} on ${os.cpus().length} cores`);
console.log(`${out.backEnd}: click to saved file, median ${out.totalMs.median} ms, worst ${out.totalMs.worst} ms (goal < 200 ms)`);
fs.mkdirSync(path.join(root, 'bench/out'), { recursive: true });
fs.writeFileSync(path.join(root, 'bench/out/ui_share_card.json'), `${JSON.stringify(out, null, 2)}\n`);
