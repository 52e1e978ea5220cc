// What the "En uso ahora" screen shows and decides, as plain data: the two meters, the rows, the
// text after a close and the refresh timing. No DOM here; node tests it.

import { gb, num, esc } from './format.js';

/** The refresh loop's pace: at once when nothing was read yet, then every five seconds. */
export const FIRST_READ_MS = 50;
export const REFRESH_MS = 5000;

export function nextDelay(reading) {
  return reading ? REFRESH_MS : FIRST_READ_MS;
}

/** Colour of a meter: bad from 90, warn from 75. */
export function level(pct) {
  if (pct >= 90) return 'bad';
  if (pct >= 75) return 'warn';
  return 'ok';
}

function pctOf(v) {
  return Math.max(0, Math.min(100, v));
}

/** The two cards; null figures before the first reading. */
export function meters(r) {
  if (!r) return { ram: null, cpu: null };
  const total = Number(r.ramTotal);
  const used = Number(r.ramUsed);
  const p = total > 0 && Number.isFinite(used) ? Math.round((100 * used) / total) : null;
  const c = Number.isFinite(Number(r.cpuTotal)) ? Number(r.cpuTotal) : null;
  return {
    ram: p === null ? null : { value: `${p}% en uso`, fill: pctOf(p), level: level(p), line: `${gb(r.ramUsed)} de ${gb(r.ramTotal, 0)}` },
    cpu: c === null ? null : { value: `${c}%`, fill: pctOf(c), level: level(c), line: 'uso total' },
  };
}

/** One row per program, in the script's order; values are still raw text (the screen escapes). */
export function rows(r) {
  const items = r && Array.isArray(r.items) ? r.items : [];
  return items.map((i) => {
    const count = Number(i.count) || 0;
    return {
      name: String(i.name ?? ''),
      label: String(i.label || i.name || ''),
      system: i.system === true,
      icon: typeof i.icon === 'string' && i.icon ? i.icon : null,
      sub: `${i.name ?? ''}.exe${count > 1 ? ` · ${count} procesos` : ''}`,
      mem: gb(i.mem),
      cpu: `${num(i.cpu, 1)}% CPU`,
    };
  });
}

/** Asks for a forced close: the polite one worked but processes of that name are still there. */
export function stillOpen(result) {
  return !!result && result.ok === true && Number(result.remaining) > 0;
}

/** The toast after a close, as markup with the label escaped. */
export function closeToast(label, result) {
  if (result && result.ok === true && !(Number(result.remaining) > 0)) return `${esc(label)} se cerró.`;
  if (result && result.error) return esc(result.error);
  return 'No se pudo cerrar.';
}
