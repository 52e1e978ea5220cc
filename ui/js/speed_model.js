// "Velocidad de internet" without the DOM: the gauge scale, the figures and durations, what the
// speed is good for, the plan and history comparisons, the phase chips and the connection verdicts.

import { num, plural, agoText, toTime } from './format.js';

/** The gauge's scale: more room for the speeds people have (0–250) than for the rare fast lines. */
const GAUGE_POINTS = [
  [0, 0],
  [50, 25],
  [250, 50],
  [500, 75],
  [1000, 100],
];
export const GAUGE_LABELS = GAUGE_POINTS.map(([mbps]) => String(mbps));

const isNum = (v) => v !== null && v !== undefined && v !== '' && Number.isFinite(Number(v));

/** A measured figure: a number of zero or more (a failed direction comes as -1). */
export function measured(v) {
  return isNum(v) && Number(v) >= 0;
}

/** Fill of the half-circle gauge, 0 to 100, for a download in Mbps. */
export function gaugePct(mbps) {
  const v = Number(mbps);
  if (!isNum(mbps) || v <= 0) return 0;
  for (let i = 1; i < GAUGE_POINTS.length; i++) {
    const [x1, y1] = GAUGE_POINTS[i];
    if (v <= x1) {
      const [x0, y0] = GAUGE_POINTS[i - 1];
      return y0 + ((y1 - y0) * (v - x0)) / (x1 - x0);
    }
  }
  return 100;
}

/** How long something takes, in words, from seconds. */
export function fmtDur(sec) {
  const s = Number(sec);
  if (s < 60) return 'menos de 1 minuto';
  const m = Math.round(s / 60);
  if (m < 60) return plural(m, 'minuto', 'minutos');
  const h = Math.floor(m / 60);
  const r = m % 60;
  return `${plural(h, 'hora', 'horas')}${r ? ` y ${r} min` : ''}`;
}

/** A speed as the screen writes it: whole from 100 up, one decimal below, "—" when unmeasured. */
export function fmtMbps(v) {
  if (!measured(v)) return '—';
  const n = Number(v);
  return n >= 100 ? num(Math.round(n), 0) : num(Math.round(n * 10) / 10, 1);
}

/**
 * The verdict on a download: class, word and explanation. Null when the download could not be
 * measured: a failed direction says nothing about how fast the line is.
 */
export function speedVerdict(down) {
  if (!measured(down)) return null;
  const d = Number(down);
  if (d >= 100) return { cls: 'ok', word: 'Muy rápida.', text: 'Alcanza para todo, incluso varias personas viendo 4K a la vez.' };
  if (d >= 25) return { cls: 'ok', word: 'Buena.', text: 'Alcanza para películas en 4K y videollamadas.' };
  if (d >= 10) return { cls: 'warn', word: 'Normal.', text: 'Alcanza para videos en HD y videollamadas.' };
  return { cls: 'bad', word: 'Lenta.', text: 'Los videos pueden cortarse. Probá cerca del router o con cable.' };
}

/** What the connection is good for, in a fixed order: { use, value, color } (color null: none). */
export function speedUses({ down, up, ping } = {}) {
  const d = Number(down);
  const u = Number(up);
  const p = isNum(ping) ? Number(ping) : Infinity;
  let call;
  if (d >= 10 && u >= 3 && p <= 100) call = ['Perfecto', 'ok'];
  else if (d >= 4 && u >= 1.5) call = ['Bien', 'ok'];
  else call = ['Puede cortarse', 'warn'];
  let tv;
  if (d >= 100) tv = ['Sí, en varias pantallas', 'ok'];
  else if (d >= 25) tv = ['Sí, en una pantalla', 'ok'];
  else if (d >= 8) tv = ['En HD, no en 4K', 'warn'];
  else tv = ['En calidad baja', 'bad'];
  let game;
  if (p <= 40) game = ['Muy bien', 'ok'];
  else if (p <= 80) game = ['Bien', 'ok'];
  else if (p <= 150) game = ['Con algo de demora', 'warn'];
  else game = ['Con mucha demora', 'bad'];
  const dl = d > 0 ? [fmtDur(400000 / d), null] : ['—', null];
  const ul = u > 0 ? [fmtDur(8000 / u), null] : ['—', null];
  return [
    ['Videollamadas', call],
    ['Netflix o YouTube en 4K', tv],
    ['Juegos online', game],
    ['Bajar un juego de 50 GB', dl],
    ['Subir 1 GB de fotos o videos', ul],
  ].map(([use, [value, color]]) => ({ use, value, color }));
}

/** The connection check's verdicts: colour and message. */
export const NET_VERDICT = Object.freeze({
  ok: { color: 'ok', text: 'Tu conexión anda bien.' },
  noadapter: { color: 'bad', text: 'No hay ninguna red conectada. Revisá el Wi-Fi o el cable.' },
  norouter: { color: 'bad', text: 'La PC no llega al router. Revisá el Wi-Fi o el cable, o reiniciá el router.' },
  nointernet: { color: 'bad', text: 'El router responde pero no hay internet. Puede ser un corte del proveedor: reiniciá el módem/router.' },
  dns: {
    color: 'warn',
    text: 'Hay internet pero fallan los nombres de las páginas (DNS). Tocá "Arreglar". Si tenés activado Bloquear anuncios, probá desactivarlo un momento.',
  },
  web: { color: 'warn', text: 'Hay internet pero las páginas no cargan. Tocá "Arreglar" y revisá si tenés un proxy o VPN.' },
});

/** A `net` answer the screen can show: ok, with checks and a verdict it knows. */
export function usableNet(r) {
  return !!(r && typeof r === 'object' && r.ok === true && r.checks && typeof r.checks === 'object' && Object.hasOwn(NET_VERDICT, r.verdict));
}

function adapterOf(net) {
  const a = net && net.checks && net.checks.adapter;
  return a && typeof a === 'object' ? a : null;
}

export function onWifi(net) {
  const a = adapterOf(net);
  return !!(a && a.wifi === true);
}

/** "Conectada por Wi-Fi (433 Mbps)", or null without a check or without an adapter. */
export function connText(net) {
  const a = adapterOf(net);
  if (!a) return null;
  const speed = typeof a.speed === 'string' && a.speed.trim() ? ` (${a.speed.trim()})` : '';
  return `Conectada por ${a.wifi === true ? 'Wi-Fi' : 'cable'}${speed}`;
}

/** The five steps of the checklist, in order, each passed or not. */
export function netChecklist(net) {
  const c = (net && net.checks) || {};
  return [
    ['Red conectada', !!adapterOf(net)],
    ['Router', c.router === true],
    ['Internet', c.internet === true],
    ['Nombres de páginas (DNS)', c.dns === true],
    ['Páginas web', c.web === true],
  ].map(([label, ok]) => ({ label, ok }));
}

const pad2 = (n) => String(n).padStart(2, '0');

/** When a test was made: "hoy 14:05 h" for today, else how long ago. */
export function testTimeText(at, now = Date.now()) {
  const t = toTime(at);
  if (t === null) return '—';
  const d = new Date(t);
  const n = new Date(now);
  if (d.getFullYear() === n.getFullYear() && d.getMonth() === n.getMonth() && d.getDate() === n.getDate()) {
    return `hoy ${pad2(d.getHours())}:${pad2(d.getMinutes())} h`;
  }
  return agoText(t, now);
}

/** The line under the title: how the PC is connected, and when the speed was last measured. */
export function speedSubtitle(net, last, now = Date.now()) {
  const parts = [];
  const c = connText(net);
  if (c) parts.push(c);
  parts.push(last ? `última medición ${testTimeText(last.at, now)}` : 'todavía no se midió');
  return parts.join(' · ');
}

/** Which test phase is running after `elapsedMs`: 0 latency, 1 download, 2 upload. */
export function phaseAt(elapsedMs) {
  if (elapsedMs < 3000) return 0;
  if (elapsedMs < 12000) return 1;
  return 2;
}

export const PHASES = ['Respuesta', 'Bajada', 'Subida'];

/** The three chips: 'now', 'done' or '' each. */
export function phaseChips({ measuring, elapsedMs = 0, hasResult }) {
  if (measuring) {
    const cur = phaseAt(elapsedMs);
    return PHASES.map((_, i) => (i < cur ? 'done' : i === cur ? 'now' : ''));
  }
  return PHASES.map(() => (hasResult ? 'done' : ''));
}

/** The history as stored: entries kept in order, oldest first. */
export function speedHistory(cfg) {
  return Array.isArray(cfg.speedHist) ? cfg.speedHist.filter((e) => e && typeof e === 'object') : [];
}

/** Stores a finished test: appended to the history (started from the last result), ten kept. */
export function recordSpeed(cfg, r, now = Date.now()) {
  const entry = { down: r.down, up: r.up, ping: r.ping, at: toTime(r.at) ?? now };
  let hist = Array.isArray(cfg.speedHist) ? cfg.speedHist.slice() : cfg.lastSpeed && typeof cfg.lastSpeed === 'object' ? [cfg.lastSpeed] : [];
  hist.push(entry);
  if (hist.length > 10) hist = hist.slice(-10);
  cfg.speedHist = hist;
  cfg.lastSpeed = entry;
  return entry;
}

/** The entries the history card shows: the last five, or the last result alone. */
export function shownHistory(cfg) {
  const h = speedHistory(cfg);
  if (h.length) return h.slice(-5);
  return cfg.lastSpeed && typeof cfg.lastSpeed === 'object' ? [cfg.lastSpeed] : [];
}

/** The history card's value: the last download against the one before it. */
export function historyCompare(cfg) {
  const last = cfg.lastSpeed && typeof cfg.lastSpeed === 'object' ? cfg.lastSpeed : null;
  if (!last) return 'Sin mediciones';
  const h = speedHistory(cfg);
  if (h.length < 2) return 'Primera medición';
  const prev = Number(h[h.length - 2].down) || 0;
  const diff = (Number(last.down) || 0) - prev;
  // |diff| / base < 12 %, compared without a division so that 12 % exactly is not read as 11.99…
  const base = Math.max(prev, 1);
  if (Math.abs(diff) * 100 < 12 * base) return 'Igual que la vez anterior';
  return diff > 0 ? 'Más rápida que la vez anterior' : 'Más lenta que la vez anterior';
}

/** Bar heights in pixels for the shown entries, against the highest download shown. */
export function historyBars(entries) {
  const top = Math.max(1, ...entries.map((e) => Number(e.down) || 0));
  return entries.map((e) => Math.max(6, Math.round((52 * (Number(e.down) || 0)) / top)));
}

/**
 * "Tu plan" with a plan and a measured download: the share received, its colour and the words.
 * Null otherwise (the card then asks for the plan).
 */
export function planCompare(planMbps, last, wifi) {
  const plan = Number(planMbps);
  if (!isNum(planMbps) || plan <= 0 || !last || !measured(last.down)) return null;
  const p = Math.round((100 * Number(last.down)) / plan);
  const pct = Math.min(p, 100);
  const color = p >= 80 ? 'ok' : p >= 50 ? 'warn' : 'bad';
  let tail;
  if (p >= 80) tail = 'Te llega casi todo lo que pagás.';
  else if (p >= 50) tail = wifi ? 'Por Wi-Fi es normal perder una parte. Por cable debería acercarse más.' : 'Te llega bastante menos de lo que pagás. Probá reiniciar el router.';
  else tail = `Te llega menos de la mitad. ${wifi ? 'Probá cerca del router o con cable; si sigue igual, llamá a tu proveedor.' : 'Reiniciá el router; si sigue igual, llamá a tu proveedor.'}`;
  return { pct, color, value: `Recibís el ${pct}%`, text: `Pagás ${num(plan, 0)} Mb y te llegan ${fmtMbps(last.down)}. ${tail}` };
}

/** The plan field's value as it is stored, or null when it is not a plan of 1 to 10000 Mb. */
export function planFromField(text) {
  const s = String(text ?? '').trim();
  if (!s) return null;
  const v = Math.round(Number(s));
  return Number.isFinite(v) && v >= 1 && v <= 10000 ? v : null;
}
