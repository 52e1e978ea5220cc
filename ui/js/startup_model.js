// What the "Programas al iniciar" screen decides, as plain data: the order of the list, the
// recommendation, which switches change at once and which wait for Windows' permission, and how
// the answers of `startup_set` change the settings document. No DOM here; node tests it.

import { plural } from './format.js';
import { lastBootEntry } from './home_model.js';
import { recordScore } from './score.js';

/** The state a row shows: the change waiting for permission when there is one, else the real one. */
export function shownState(item, pending = {}) {
  return Object.hasOwn(pending, item.id) ? pending[item.id] : !!item.enabled;
}

const byLabel = new Intl.Collator('es-AR', { sensitivity: 'base' });

/**
 * Enabled first, heavy first, then by label. The real `enabled` orders the list, never a pending
 * state, so a row does not jump away from the pointer when its switch is flipped.
 */
export function sortItems(items) {
  return [...items].sort((a, b) => {
    if (!!a.enabled !== !!b.enabled) return a.enabled ? -1 : 1;
    const ha = a.impact === 'alto';
    const hb = b.impact === 'alto';
    if (ha !== hb) return ha ? -1 : 1;
    return byLabel.compare(String(a.label ?? ''), String(b.label ?? ''));
  });
}

/** Heavy programs still set to start, in list order. */
export function recommended(items, pending = {}) {
  return sortItems(items).filter((i) => i.impact === 'alto' && shownState(i, pending));
}

/** The heading and the line of the recommendation row, or null when nothing heavy starts. */
export function recommendationText(recs) {
  if (!recs.length) return null;
  const head = `${plural(recs.length, 'programa pesado arranca', 'programas pesados arrancan')} solo`;
  const names = recs.slice(0, 4).map((i) => String(i.label ?? '')).join(', ');
  return { head, names: `${names}${recs.length > 4 ? '…' : ''}. Abrilos vos cuando los necesites.` };
}

export function counts(items) {
  return { on: items.filter((i) => i.enabled).length, total: items.length };
}

export function pendingText(n) {
  return `${plural(n, 'cambio necesita', 'cambios necesitan')} permiso de Windows`;
}

/**
 * Splits one switch action: user programs that really change are sent at once; machine programs
 * only move the pending table (in place), where a switch put back to the real state leaves no entry.
 */
export function planToggle(items, wanted, pending) {
  const now = [];
  for (const i of items) {
    if (i.scope === 'machine') {
      if (!!i.enabled === wanted) delete pending[i.id];
      else pending[i.id] = wanted;
    } else if (!!i.enabled !== wanted) {
      now.push({ loc: i.loc, name: i.name, enable: wanted });
    }
  }
  return now;
}

/** The elevated changes waiting in `pending`, for items that are still in the list. */
export function pendingChanges(items, pending) {
  return items.filter((i) => Object.hasOwn(pending, i.id)).map((i) => ({ loc: i.loc, name: i.name, enable: pending[i.id] }));
}

/**
 * Takes the answers of `startup_set` into the list and the settings document. A call that failed
 * as a whole (rejected, or without a list of answers) counts as one failed answer. Answers the
 * texts of the failures, the net change (+1 for each program switched off) and the score when
 * it was recorded; callers save, colour the shield and show the toasts.
 */
export function applyResults(result, items, cfg) {
  const answers = result && Array.isArray(result.results) ? result.results : [{ ok: false, error: (result && result.error) || 'sin respuesta' }];
  const failures = [];
  let net = 0;
  for (const r of answers) {
    if (!r || r.ok !== true) {
      failures.push(`No se pudo cambiar: ${(r && (r.error || r.id)) || ''}`);
      continue;
    }
    const item = items.find((i) => i.id === r.id);
    if (!item || !!item.enabled === !!r.enabled) continue;
    item.enabled = !!r.enabled;
    net += item.enabled ? -1 : 1;
  }
  if (net === 0) return { failures, net, score: null };

  // The boot time before the user's first change: later changes must not move it, or the
  // "antes" of every comparison would creep towards "ahora".
  const boot = lastBootEntry(cfg);
  if ((cfg.bootBaseline === undefined || cfg.bootBaseline === null) && boot) cfg.bootBaseline = boot.sec;

  const stats = (cfg.stats = cfg.stats && typeof cfg.stats === 'object' ? cfg.stats : {});
  stats.startupDisabled = Math.max(0, (Number(stats.startupDisabled) || 0) + net);
  if (cfg.health && typeof cfg.health === 'object') cfg.health.startupOn = counts(items).on;
  const score = recordScore(cfg);
  return { failures, net, score };
}

/** "Listo. 2 programas menos al iniciar." for programs switched off; nothing otherwise. */
export function doneText(net) {
  return net > 0 ? `Listo. ${plural(net, 'programa menos', 'programas menos')} al iniciar.` : null;
}

/**
 * The "Tiempo de arranque" card. `compare` is there when a baseline exists and differs from the
 * last measurement; `better` says the boot got faster.
 */
export function bootCard(cfg) {
  const last = lastBootEntry(cfg);
  if (!last) {
    return {
      measured: false,
      big: 'Se mide en el próximo inicio',
      askAutostart: cfg.autostart === false,
    };
  }
  const base = cfg.bootBaseline;
  const hasBase = base !== undefined && base !== null && Number.isFinite(Number(base));
  const compare = hasBase && Number(base) !== Number(last.sec) ? { before: Number(base), now: last.sec, better: Number(last.sec) < Number(base) } : null;
  return { measured: true, sec: last.sec, at: last.at, compare };
}
