// Text helpers shared by every screen. No DOM access here, so node's runner can check them.

const DAY_MS = 86400000;
// The average month the service and reminder rules count in.
const MONTH_MS = 30.44 * DAY_MS;

/** HTML-escapes anything that came from a script, a server or the user. */
export function esc(v) {
  if (v === null || v === undefined) return '';
  return String(v).replace(/[&<>"']/g, (c) => ESC_MAP[c]);
}
const ESC_MAP = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

class Markup {
  constructor(html) {
    this.html = String(html);
  }
}

/**
 * Markup the caller wrote itself, for helpers that take text: they show it as markup instead of
 * escaping it. Only this wrapper counts, never a look-alike object from a script's answer.
 */
export function markup(html) {
  return new Markup(html);
}

/** Text escaped, or a caller's own `markup` as it is. */
export function asHtml(v) {
  return v instanceof Markup ? v.html : esc(v);
}

/** "1 programa" but "0 programas": only exactly one takes the singular. */
export function plural(n, one, many) {
  return `${n} ${n === 1 ? one : many}`;
}

function comma(s) {
  return s.replace('.', ',');
}

function isNum(v) {
  return v !== null && v !== undefined && v !== '' && Number.isFinite(Number(v));
}

/** Sizes in powers of two, labelled GB/MB, with a decimal comma. */
export function gb(bytes, decimals) {
  if (!isNum(bytes)) return '—';
  const b = Number(bytes);
  const g = b / 1073741824;
  if (g >= 1) {
    const d = decimals ?? (g >= 100 ? 0 : 1);
    return `${comma(g.toFixed(d))} GB`;
  }
  const m = b / 1048576;
  return `${m >= 10 ? String(Math.round(m)) : comma(m.toFixed(1))} MB`;
}

// A Date holds at most this many milliseconds either side of 1970.
const MAX_TIME = 8.64e15;

/**
 * A stored or received time as Unix milliseconds, or null when it was never set (absent or 0)
 * or is not a time at all: the settings document and script answers may hold anything, and a
 * helper that throws on one of them would stop the page at every start.
 */
export function toTime(t) {
  const n = typeof t === 'string' && t.trim() !== '' ? Number(t) : t;
  return typeof n === 'number' && Number.isFinite(n) && n !== 0 && Math.abs(n) <= MAX_TIME ? n : null;
}

/** Whole days since a time, or null when there is no time. */
export function daysAgo(t, now = Date.now()) {
  const v = toTime(t);
  if (v === null) return null;
  return Math.floor((now - v) / DAY_MS);
}

export function agoText(t, now = Date.now()) {
  const d = daysAgo(t, now);
  if (d === null) return '—';
  if (d <= 0) return 'hoy';
  if (d === 1) return 'ayer';
  if (d < 31) return `hace ${d} días`;
  const m = Math.floor(d / 30.4);
  if (m < 12) return `hace ${m} ${m === 1 ? 'mes' : 'meses'}`;
  const y = Math.floor(m / 12);
  return `hace ${y} ${y === 1 ? 'año' : 'años'}`;
}

const DATE_FMT = new Intl.DateTimeFormat('es-AR', { day: 'numeric', month: 'short', year: 'numeric' });

export function fmtDate(t) {
  const v = toTime(t);
  return v === null ? '—' : DATE_FMT.format(new Date(v));
}

/** Hardware names as Windows reports them are noisy: "Intel(R) Core(TM) i5 CPU" → "Intel Core i5". */
export function cleanHw(s) {
  if (s === null || s === undefined) return '';
  return String(s)
    .replace(/\((?:R|TM|C)\)/gi, '')
    .replace(/\sCPU(?=\s|$)/, '')
    .replace(/ {2,}/g, ' ')
    .trim();
}

const NUM_FMT = new Map();
/** Locale figures for percentages and speeds: point for thousands, comma for decimals. */
export function num(v, decimals = 0) {
  if (!isNum(v)) return '—';
  let f = NUM_FMT.get(decimals);
  if (!f) {
    f = new Intl.NumberFormat('es-AR', { minimumFractionDigits: decimals, maximumFractionDigits: decimals });
    NUM_FMT.set(decimals, f);
  }
  return f.format(Number(v));
}

/**
 * Zoom of the whole page: the designed size (1060 × 720) stays at 1, bigger windows grow in
 * proportion up to 1.5.
 */
export function scaleFor(width, height) {
  const s = Math.min(width / 1060, height / 720);
  const clamped = Math.min(1.5, Math.max(1, s));
  return Math.round(clamped * 100) / 100;
}

/** Greeting by the local hour. */
export function greeting(hour) {
  if (hour < 13) return 'Buen día';
  if (hour < 20) return 'Buenas tardes';
  return 'Buenas noches';
}

export const DAY = DAY_MS;
export const MONTH = MONTH_MS;
