// The one-click maintenance without the DOM: how a step's bar moves, what the cleaning leaves for
// the score, and what the score card and the suggestions box say before, during and after a run.

import { gb, plural } from './format.js';
import { MAINT_STEPS, maintFooter } from './home_model.js';
import { progressCap, scanCats } from './free_space_model.js';

/** The user's own categories, cleaned one call each in this order; the rest need permission. */
export const MAINT_CATS = Object.freeze(['temp', 'browsers', 'crash', 'dx']);
/** How long a full bar stays on show at the end of a step. */
export const STEP_PAUSE_MS = 520;
/** Windows' own junk above this is worth a suggestion (exactly this much is not). */
export const ADMIN_HINT_BYTES = 200000000;

const size = (c) => Math.max(0, Number(c && c.bytes) || 0);

/** A run's state at its start: step "scan" with every figure at 0. */
export function newMaint() {
  return { running: true, step: 'scan', n: 1, k: 0, pct: 0, floor: 0, cap: 0 };
}

export function beginStep(m, step, n) {
  m.step = step;
  m.n = n;
  m.k = 0;
  m.pct = 0;
  m.floor = 0;
  m.cap = progressCap(0, n);
}

export function finishSub(m) {
  m.k += 1;
  m.floor = Math.min(100, (m.k / m.n) * 100);
  m.cap = Math.max(m.floor, progressCap(m.k, m.n));
}

export function endStep(m) {
  m.floor = 100;
  m.cap = 100;
}

/**
 * One animation frame, `dt` seconds after the previous one: a quick catch-up to what finished
 * sub-tasks justify, otherwise a slow creep that never passes the cap.
 */
export function advance(m, dt) {
  const d = Math.min(0.1, Math.max(0, Number(dt) || 0));
  if (m.pct < m.floor) m.pct += (m.floor - m.pct) * (1 - Math.exp(-d / 0.12));
  else if (m.pct < m.cap) m.pct += (m.cap - m.pct) * (1 - Math.exp(-d / 3.2));
  if (m.floor === 100 && m.pct > 99.5) m.pct = 100;
  return m.pct;
}

/** The bar's width (two decimals) and the percentage labels (rounded down). */
export function pctWidth(pct) {
  return `${Math.max(0, Math.min(100, pct)).toFixed(2)}%`;
}
export function pctLabel(pct) {
  return `${Math.floor(Math.max(0, Math.min(100, pct)))}%`;
}

function catOf(cats, id) {
  return cats.find((c) => c.id === id);
}

/** The categories the clean step cleans: the user's own with something measured, in order. */
export function cleanTargets(scan) {
  const cats = scanCats(scan);
  return MAINT_CATS.filter((id) => size(catOf(cats, id)) > 0);
}

/**
 * What the cleaning leaves for the score: the user's own junk not freed plus everything in the
 * categories that need permission. The Recycle Bin is the user's to empty and never counts.
 * A scan that failed measured nothing: `junkLeft` is then null and the stored figure stays.
 */
export function junkAfterClean(scan, freed) {
  const cats = scanCats(scan);
  const scanned = MAINT_CATS.reduce((s, id) => s + size(catOf(cats, id)), 0);
  const adminBytes = cats.reduce((s, c) => (c.admin === true ? s + size(c) : s), 0);
  const measured = !!scan && scan.ok === true && Array.isArray(scan.cats);
  return { scanned, adminBytes, junkLeft: measured ? Math.max(0, scanned - freed) + adminBytes : null };
}

/** Bytes one `junk_clean` answer freed: its `total`, 0 when missing or not a number. */
export function freedBy(result) {
  return Math.max(0, Number(result && result.total) || 0);
}

/** Enabled startup programs of high impact. */
export function heavyOn(items) {
  return (Array.isArray(items) ? items : []).filter((i) => i && i.enabled === true && i.impact === 'alto').length;
}

/** Adds a finished cleaning to the lifetime statistics. */
export function recordMaintCleaning(cfg, freed) {
  const stats = (cfg.stats = cfg.stats && typeof cfg.stats === 'object' ? cfg.stats : {});
  stats.freedBytes = (Number(stats.freedBytes) || 0) + freed;
  stats.cleanCount = (Number(stats.cleanCount) || 0) + 1;
}

/** "before", "running" or "after" (a finished run with a result). */
export function maintPhase(m) {
  if (m && m.running) return 'running';
  if (m && m.result) return 'after';
  return 'before';
}

export function maintCaption(m) {
  return { before: 'Qué hace el mantenimiento', running: 'Haciendo mantenimiento…', after: 'Mantenimiento listo' }[maintPhase(m)];
}

/** Index of the running step in MAINT_STEPS (0 before it is known). */
export function stepIndex(m) {
  return Math.max(0, MAINT_STEPS.findIndex((s) => s.id === (m && m.step)));
}

function scoreRow(r) {
  const known = (v) => Number.isFinite(v);
  if (known(r.scoreBefore) && known(r.scoreAfter) && r.scoreBefore !== r.scoreAfter) {
    return ['Puntaje ', { b: `${r.scoreBefore} → ${r.scoreAfter}` }];
  }
  return ['Puntaje ', { b: known(r.scoreAfter) ? String(r.scoreAfter) : '—' }];
}

/**
 * The four rows of the list. Each row: `mark` ("num", "now", "done", "later" or "warn"), `num`,
 * `text` (a list of plain strings and `{ b }` bold parts) and, after a run, an optional `go`.
 */
export function maintRows(m) {
  const phase = maintPhase(m);
  if (phase === 'before') return MAINT_STEPS.map((s, i) => ({ mark: 'num', num: i + 1, text: [s.idle] }));
  if (phase === 'running') {
    const at = stepIndex(m);
    return MAINT_STEPS.map((s, i) => ({ mark: i < at ? 'done' : i === at ? 'now' : 'later', num: i + 1, text: [s.running] }));
  }
  const r = m.result;
  const heavy = Number(r.heavyOn) || 0;
  return [
    { mark: 'done', num: 1, text: ['Estado revisado'] },
    { mark: 'done', num: 2, text: r.freed > 0 ? ['Liberaste ', { b: gb(r.freed) }] : ['No había temporales para borrar'] },
    heavy > 0
      ? { mark: 'warn', num: 3, text: [plural(heavy, 'programa pesado arranca solo', 'programas pesados arrancan solos')], go: { page: 'arranque', label: 'Revisar' } }
      : { mark: 'done', num: 3, text: ['Programas al iniciar en orden'] },
    { mark: 'done', num: 4, text: scoreRow(r) },
  ];
}

/** The running bar's label: "Paso 2 de 4 · " and the percentage (bold). */
export function barLabel(m) {
  return [`Paso ${stepIndex(m) + 1} de ${MAINT_STEPS.length} · `, { b: pctLabel(m.pct) }];
}

/** Right end of the card's footer: a text, or the "Listo" link after a run. */
export function maintFootRight(m, cfg, now = Date.now()) {
  const phase = maintPhase(m);
  if (phase === 'running') return { text: 'Podés seguir usando la PC' };
  if (phase === 'after') return { link: 'Listo' };
  return { text: maintFooter(cfg, now) };
}

/** The suggestions box after a run: none, one or both entries, in this order. */
export function maintSuggestions(m) {
  if (maintPhase(m) !== 'after') return [];
  const r = m.result;
  const out = [];
  if (Number(r.adminBytes) > ADMIN_HINT_BYTES) {
    out.push({ id: 'admin', title: `Hay ${gb(r.adminBytes)} más en archivos de Windows`, text: 'Se limpian con tu permiso, desde Liberar espacio.', button: 'Ver' });
  }
  if (Array.isArray(r.browsersOpen) && r.browsersOpen.length) {
    out.push({ id: 'browser', title: 'Tenías el navegador abierto', text: 'Cerralo y repetí el mantenimiento para liberar un poco más.' });
  }
  return out;
}
