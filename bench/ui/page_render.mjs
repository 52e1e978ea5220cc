// Page speed in Debian's Chromium: the whole-window rebuild of each screen (goal < 8 ms) and the
// time from navigation start to the first paint of the home panel (goal < 300 ms).
// Run: node bench/ui/page_render.mjs   (needs `npm ci` in tests/ui; prints a table, writes
// bench/out/ui_page_render.json)
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const support = (f) => pathToFileURL(path.join(root, 'tests/ui/support', f)).href;
const { startStaticServer } = await import(support('static_server.js'));
const { VardeloPage, UI_DIR } = await import(support('vardelo_page.js'));

const { sampleHealth: health, DAY, GiB } = await import(support('fixtures.js'));
const customer = () => ({ mode: 'cliente', order: '48213', lastService: Date.now() - 7 * 30.44 * DAY, health: health(), junkLeft: GiB,
  stats: { freedBytes: 3 * GiB, startupDisabled: 2 }, bootHistory: [{ at: 1, sec: 40, boot: 1 }], bootBaseline: 60, optimizado: true, theme: 'dark' });

const RUNS = 300;
const pct = (xs, q) => xs.slice().sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(q * xs.length))];

async function timeRenders(p, prepare) {
  if (prepare) await p.page.evaluate(prepare);
  return p.page.evaluate(async (runs) => {
    const app = await import('./js/shell.js');
    const out = [];
    for (let i = 0; i < runs + 20; i++) {
      const t0 = performance.now();
      app.render();
      void document.body.offsetHeight; // include style and layout, not just the DOM build
      const dt = performance.now() - t0;
      if (i >= 20) out.push(dt);
    }
    return out;
  }, RUNS);
}

const server = await startStaticServer(UI_DIR);
const results = { renderMs: {}, homeFirstPaintMs: null };
const screens = [
  ['welcome', null, null],
  ['link', null, "import('./js/screens/link.js').then((m) => m.activateView(false))"],
  ['home (public)', { mode: 'publico', theme: 'dark', health: health() }, null],
  ['home (customer, detail open)', customer(), "document.querySelector('[data-act=detail]').click()"],
  ['home (reading)', { mode: 'publico', theme: 'light' }, null],
  ['section (Salud)', { mode: 'publico', theme: 'dark', health: health() }, "document.querySelector('[data-go=salud]').click()"],
];
for (const [name, cfg, prep] of screens) {
  const p = await VardeloPage.open(`${server.url}/`, { cfg, speed: name === 'home (reading)' ? 1000 : 0.15 });
  const xs = await timeRenders(p, prep);
  results.renderMs[name] = { median: +pct(xs, 0.5).toFixed(3), p95: +pct(xs, 0.95).toFixed(3), max: +Math.max(...xs).toFixed(3) };
  await p.close();
}

// One browser, many loads: the first load of a fresh browser pays for starting its processes,
// which the product's window has already done before the page loads.
const paints = [];
const firstPaint = (p) =>
  p.page.evaluate(
    () => new Promise((resolve) => {
      const done = () => requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())));
      if (performance.getEntriesByName('kx-home').length) done();
      else new PerformanceObserver((l, o) => { if (l.getEntriesByName('kx-home').length) { o.disconnect(); done(); } }).observe({ type: 'mark', buffered: true });
    }),
  );
const pp = await VardeloPage.open(`${server.url}/`, { cfg: { mode: 'publico', theme: 'dark', health: health() } });
const cold = await firstPaint(pp);
for (let i = 0; i < 15; i++) {
  // Keep the stored reading fresh so the panel draws from it at once.
  await pp.page.evaluate((h) => { const c = JSON.parse(localStorage.getItem('kx-demo')); c.health = h; localStorage.setItem('kx-demo', JSON.stringify(c)); }, health());
  await pp.page.reload();
  paints.push(await firstPaint(pp));
}
await pp.close();
results.homeFirstPaintMs = { median: +pct(paints, 0.5).toFixed(1), max: +Math.max(...paints).toFixed(1), runs: paints.length, coldFirstLoad: +cold.toFixed(1) };
await server.close();

console.log('whole-window render (ms, goal < 8)');
for (const [k, v] of Object.entries(results.renderMs)) console.log(`  ${k.padEnd(30)} median ${v.median}  p95 ${v.p95}  max ${v.max}`);
console.log(`navigation start → home panel painted (ms, goal < 300): median ${results.homeFirstPaintMs.median}, max ${results.homeFirstPaintMs.max} over ${paints.length} loads; first load of a fresh browser ${results.homeFirstPaintMs.coldFirstLoad}`);
fs.mkdirSync(path.join(root, 'bench/out'), { recursive: true });
fs.writeFileSync(path.join(root, 'bench/out/ui_page_render.json'), JSON.stringify(results, null, 2));
