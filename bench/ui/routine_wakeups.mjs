// The page living hidden in the notification area with the background routine running, on
// Playwright's simulated clock in Debian's Chromium: every timer callback the page runs is
// counted by the delay it asked for, over 48 simulated hours. Goal: nothing wakes more often
// than its own timer asks (a timer of period P wakes at most once per P; one-shot delays of the
// demo's script runs and of the page's own short waits are listed apart).
// Run: node bench/ui/routine_wakeups.mjs [hours]   (needs `npm ci` in tests/ui; prints a table,
// writes bench/out/ui_routine_wakeups.json)
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const support = (f) => pathToFileURL(path.join(root, 'tests/ui/support', f)).href;
const { startStaticServer } = await import(support('static_server.js'));
const { UI_DIR } = await import(support('vardelo_page.js'));
const { launch } = await import(support('browser.js'));
const { sampleHealth } = await import(support('fixtures.js'));

const HOURS = Number(process.argv[2]) || 48;
const HOUR = 3600000;
const DAY = 24 * HOUR;

const server = await startStaticServer(UI_DIR);
const b = await launch();
const page = b.ctx.pages()[0] || (await b.ctx.newPage());
const t0 = Date.UTC(2025, 5, 15, 8, 0, 0);
await page.clock.install({ time: t0 });
const cfg = {
  theme: 'dark', mode: 'publico', reminders: true, lastRunVersion: '1.0.0', autoUpd: false,
  lastMaint: t0 - 31 * DAY, health: { ...sampleHealth(), at: t0 },
};
await page.addInitScript((seed) => {
  localStorage.setItem('kx-demo', seed);
  window.KX_DEMO_SPEED = 1;
  // Every callback a timer runs, by the place that set it and the delay it asked for: two
  // timers with the same period are two timers.
  const wakes = (window.__wakes = new Map());
  const count = (key) => wakes.set(key, (wakes.get(key) || 0) + 1);
  const site = () => {
    const line = (new Error().stack || '').split('\n').slice(3).find((l) => l.includes('/js/') && !l.includes('/js/clock.js')) || '';
    const m = /\/js\/([^?)]+?):(\d+):\d+/.exec(line);
    return m ? `${m[1]}:${m[2]}` : '?';
  };
  // A timer is its callback: a routine that sets the same function again is one timer.
  const ids = new WeakMap();
  let next = 0;
  const idOf = (fn) => (ids.has(fn) ? ids.get(fn) : (ids.set(fn, ++next), next));
  const wrap = (orig) =>
    function (fn, ms, ...rest) {
      const key = `${Math.max(0, Math.round(Number(ms) || 0))} ${site()}|${typeof fn === 'function' ? idOf(fn) : 0}`;
      return orig.call(window, typeof fn === 'function' ? (...a) => (count(key), fn(...a)) : fn, ms, ...rest);
    };
  window.setTimeout = wrap(window.setTimeout);
  window.setInterval = wrap(window.setInterval);
  const raf = window.requestAnimationFrame;
  window.requestAnimationFrame = (fn) => raf.call(window, (t) => (count('frame'), fn(t)));
}, JSON.stringify(cfg));
await page.goto(`${server.url}/`);
await page.waitForSelector('html[data-ready]');
// The window goes to the notification area; the page and its timers keep running.
await page.getByRole('button', { name: 'Cerrar' }).click();
await page.evaluate(() => window.__wakes.clear());

const cdp = await page.context().newCDPSession(page);
await cdp.send('Performance.enable');
const perHour = [];
const mem = [];
for (let h = 0; h < HOURS; h++) {
  await page.clock.runFor(HOUR);
  const snap = await page.evaluate(() => Object.fromEntries(window.__wakes));
  perHour.push(snap);
  await page.evaluate(() => window.__wakes.clear());
  if (h % 6 === 5) {
    await cdp.send('HeapProfiler.collectGarbage');
    const { metrics } = await cdp.send('Performance.getMetrics');
    mem.push(metrics.find((m) => m.name === 'JSHeapUsedSize').value);
  }
}
const calls = await page.evaluate(() => window.kxDemo.state.calls.slice());
await b.close();
server.close();

// Per place and delay: the timers set there, their wake-ups, and the most wake-ups any one of
// them had in one hour, against what its own period allows.
const keys = new Set(perHour.flatMap((s) => Object.keys(s)));
const groups = new Map();
for (const k of keys) {
  const [where] = k.split('|');
  if (!groups.has(where)) groups.set(where, []);
  groups.get(where).push(k);
}
const rows = [...groups]
  .map(([where, ks]) => {
    const total = ks.reduce((a, k) => a + perHour.reduce((b, s) => b + (s[k] || 0), 0), 0);
    const max = Math.max(...ks.flatMap((k) => perHour.map((s) => s[k] || 0)));
    const ms = Number(where.split(' ')[0]);
    const allowed = Number.isFinite(ms) && ms >= 1000 ? Math.ceil(HOUR / ms) : null;
    return { delayMs: where, timers: ks.length, total, maxPerHour: max, allowedPerHour: allowed, ok: allowed === null ? null : max <= allowed };
  })
  .sort((a, b2) => parseInt(b2.delayMs, 10) - parseInt(a.delayMs, 10) || a.delayMs.localeCompare(b2.delayMs));
const byCmd = calls.reduce((m, c) => ((m[c] = (m[c] || 0) + 1), m), {});
const totalPerHour = perHour.map((s) => Object.values(s).reduce((a, c) => a + c, 0));

console.log(`${HOURS} simulated hours, window hidden, routine running`);
console.log('delay ms and where set                      timers   total  max/h  allowed/h  ok');
for (const r of rows) console.log(`${String(r.delayMs).padEnd(44)} ${String(r.timers).padStart(6)} ${String(r.total).padStart(7)} ${String(r.maxPerHour).padStart(6)} ${String(r.allowedPerHour ?? '-').padStart(10)}  ${r.ok ?? '-'}`);
console.log(`wake-ups per hour: min ${Math.min(...totalPerHour)}, max ${Math.max(...totalPerHour)}, mean ${(totalPerHour.reduce((a, c) => a + c, 0) / HOURS).toFixed(1)}`);
console.log('host calls:', JSON.stringify(byCmd));
console.log('JS heap every 6 h (bytes):', mem.join(' '));
fs.mkdirSync(path.join(root, 'bench/out'), { recursive: true });
fs.writeFileSync(path.join(root, 'bench/out/ui_routine_wakeups.json'), JSON.stringify({ hours: HOURS, rows, totalPerHour, hostCalls: byCmd, heapEvery6h: mem }, null, 1));
