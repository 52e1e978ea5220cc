// The share card as plain data: what the 1080 × 1350 image says and where each piece goes. No
// DOM here; share_card.js paints this plan on a canvas, and node checks the plan itself.

import { gb, toTime } from './format.js';
import { computeScore } from './score.js';
import { lastBootEntry } from './home_model.js';
import { DOWNLOAD_PAGE } from './deploy.js';

export const CARD_W = 1080;
export const CARD_H = 1350;

/** Fixed colours: the card looks the same whatever theme the window has. */
export const CARD = Object.freeze({
  bg: ['#173483', '#0b1430', '#050913'],
  glow: ['rgba(59,116,255,.45)', 'rgba(59,116,255,0)'],
  logo: '#3b74ff',
  white: '#fff',
  grey: '#9fb0d0',
  compare: '#c9d6f2',
  web: '#7fa3ff',
  track: 'rgba(255,255,255,.1)',
  tileFill: 'rgba(255,255,255,.07)',
  tileBorder: 'rgba(255,255,255,.12)',
});

export const SHIELD_PATH = 'M10 1.5l6.5 2.4v4.8c0 4.2-2.8 7.1-6.5 8.7-3.7-1.6-6.5-4.5-6.5-8.7V3.9z';
export const CHECK_POINTS = Object.freeze([[7, 10], [9, 12], [13, 7.8]]);
export const LOGO = Object.freeze({ x: 80, y: 78, scale: 3.4, checkWidth: 1.6 });
export const RING = Object.freeze({ x: 540, y: 690, r: 190, width: 34, blur: 30 });
export const TILE = Object.freeze({ left: 80, top: 1060, span: CARD_W - 160, gap: 24, h: 150, radius: 26, border: 2 });

const FAMILY = '"Segoe UI Variable Display", "Segoe UI", system-ui, sans-serif';
export function font(weight, size) {
  return `${weight} ${size}px ${FAMILY}`;
}

export function ringColor(score) {
  if (score >= 80) return '#2ecb86';
  if (score >= 55) return '#e8a53d';
  return '#ff5d59';
}

/** A stored figure as a number, or null when it is absent or not a figure at all. */
function figure(v) {
  if (v === null || v === undefined || v === '' || typeof v === 'boolean') return null;
  const n = Number(v);
  return Number.isFinite(n) ? n : null;
}

/** What the card shows, taken once when the dialog opens. */
export function shareData(cfg, now = Date.now()) {
  const score = computeScore(cfg.health, cfg, now);
  const st = cfg.stats && typeof cfg.stats === 'object' ? cfg.stats : {};
  const boot = lastBootEntry(cfg);
  const pc = (cfg.health && cfg.health.pc) || {};
  return {
    score: score ? score.total : 0,
    first: figure(st.firstScore),
    freed: figure(st.freedBytes) ?? 0,
    startup: figure(st.startupDisabled) ?? 0,
    boot: boot ? figure(boot.sec) : null,
    bootBefore: figure(cfg.bootBaseline),
    optimized: !!cfg.optimizado,
    model: `${pc.maker ?? ''} ${pc.model ?? ''}`.trim(),
  };
}

/** The two headline lines. */
export function headline(d) {
  const gain = d.first === null ? 0 : d.score - d.first;
  if (d.score >= 80) return ['Mi PC quedó', 'como nueva'];
  if (gain >= 8) return ['Mi PC quedó', 'mucho mejor'];
  if (gain > 0) return ['Mi PC quedó', 'mejor'];
  return ['Así está', 'mi PC'];
}

/** "Antes … → Ahora …" only when the first score was lower; null otherwise. */
export function beforeAfter(d) {
  if (d.first === null || !(d.first < d.score)) return null;
  return `Antes ${d.first}  →  Ahora ${d.score}`;
}

/** The model line under the product name, cut to 40 characters (whole characters, never half a pair). */
export function modelLine(model) {
  const m = [...String(model ?? '')];
  return m.length ? m.slice(0, 40).join('') : 'Mi PC';
}

export function withoutScheme(url) {
  return String(url).replace(/^https?:\/\//, '');
}

/** The result tiles in order, with their boxes. */
export function tiles(d) {
  const list = [];
  if (d.freed > 0) list.push({ value: gb(d.freed), label: 'liberados' });
  if (d.startup > 0) list.push({ value: String(d.startup), label: d.startup === 1 ? 'programa menos al iniciar' : 'programas menos al iniciar' });
  if (d.boot !== null) {
    const faster = d.bootBefore !== null && d.bootBefore - d.boot > 2;
    list.push({ value: faster ? `${d.bootBefore}→${d.boot} s` : `${d.boot} s`, label: 'de arranque' });
  }
  if (d.optimized && list.length < 3) list.push({ value: '⚡', label: 'modo optimizado' });
  if (!list.length) list.push({ value: '✓', label: 'revisada y al día' });

  const n = list.length;
  const w = (TILE.span - (n - 1) * TILE.gap) / n;
  return list.map((t, i) => ({
    ...t,
    x: TILE.left + i * (w + TILE.gap),
    y: TILE.top,
    w,
    h: TILE.h,
    valueSize: [...t.value].length > 7 ? 46 : 56,
  }));
}

/**
 * Lines of `text` within `max` as `measure` reports widths: words join the line while it fits;
 * a word wider than the limit stands on its own line, unbroken.
 */
export function wrapText(text, max, measure) {
  const lines = [];
  let line = '';
  for (const word of String(text).split(' ')) {
    const next = line ? `${line} ${word}` : word;
    if (line && measure(next) > max) {
      lines.push(line);
      line = word;
    } else {
      line = next;
    }
  }
  lines.push(line);
  return lines;
}

/**
 * Every text of the card with its place: { text, x, y, font, color, align }. `measure(text, font)`
 * gives a text's width; it is used only to wrap the tile labels.
 */
export function cardTexts(d, measure) {
  const T = (text, x, y, f, color, align = 'left') => ({ text, x, y, font: f, color, align });
  const [h1, h2] = headline(d);
  const out = [
    T('Vorquel Vardelo', 168, 128, font(700, 40), CARD.white),
    T(modelLine(d.model), 168, 172, font(500, 30), CARD.grey),
    T(h1, 80, 330, font(800, 76), CARD.white),
    T(h2, 80, 418, font(800, 76), CARD.white),
    T(String(d.score), 540, 720, font(800, 150), CARD.white, 'center'),
    T('PUNTAJE DE SALUD', 540, 776, font(700, 24), CARD.grey, 'center'),
  ];
  const ba = beforeAfter(d);
  if (ba) out.push(T(ba, 540, 970, font(600, 36), CARD.compare, 'center'));
  for (const t of tiles(d)) {
    const cx = t.x + t.w / 2;
    out.push(T(t.value, cx, t.y + 74, font(800, t.valueSize), CARD.white, 'center'));
    const lf = font(600, 24);
    wrapText(t.label, t.w - 30, (s) => measure(s, lf)).forEach((line, i) => {
      out.push(T(line, cx, t.y + 112 + i * 28, lf, CARD.grey, 'center'));
    });
  }
  out.push(T('Cuidá tu PC gratis', 540, 1282, font(700, 34), CARD.white, 'center'));
  out.push(T(withoutScheme(DOWNLOAD_PAGE), 540, 1326, font(700, 34), CARD.web, 'center'));
  return out;
}

/** The saved file's name: one per day (UTC), so a second dialog on the same day replaces it. */
export function shareFileName(now = Date.now()) {
  return `mi-pc-vorquel-${new Date(toTime(now) ?? Date.now()).toISOString().slice(0, 10)}`;
}

/** WhatsApp's click-to-chat link without a number: the user picks the chat. */
export function whatsappShareUrl(score) {
  const text = `Mirá cómo quedó mi PC con Vorquel Vardelo: ${score}/100 🚀 Es gratis: ${DOWNLOAD_PAGE}`;
  return `https://wa.me/?text=${encodeURIComponent(text)}`;
}

/** The dialog's message line, as markup (nothing from outside but the error, which is escaped by the caller). */
export const SHARE_MSG = Object.freeze({
  start: 'Por WhatsApp: copiamos la imagen y abrimos el chat. Pegala con Ctrl+V.',
  saved: 'Guardada en <b>Imágenes › Vorquel</b>.',
  saveFailed: 'No se pudo guardar: ',
  copied: 'Imagen copiada. Pegala con Ctrl+V donde quieras.',
  copyNotOk: 'No se pudo copiar. Probá con Guardar imagen.',
  copyFailed: 'No se pudo copiar: ',
  shared: 'Abrimos WhatsApp. La imagen ya está copiada: pegala en el chat con Ctrl+V.',
});
