// What the home panel shows, as plain data; the screen module only turns it into markup.

import { gb, plural, daysAgo } from './format.js';
import { computeScore, partColor, partRatio, activeAv, freePct, daysSinceUpdate, UPDATE_CURRENT_DAYS } from './score.js';

export const MAINT_STEPS = [
  { id: 'scan', running: 'Revisando el estado de la PC', idle: 'Revisa el estado de la PC' },
  { id: 'clean', running: 'Liberando temporales y caché', idle: 'Libera temporales y caché' },
  { id: 'startup', running: 'Revisando programas al iniciar', idle: 'Revisa los programas que arrancan solos' },
  { id: 'final', running: 'Calculando el nuevo puntaje', idle: 'Recalcula el puntaje' },
];

/** Right end of the score card footer before any maintenance has run in this session. */
export function maintFooter(cfg, now = Date.now()) {
  const dl = daysAgo(cfg.lastMaint, now);
  if (dl === null) return 'Tarda menos de un minuto';
  if (dl <= 0) return 'Último: hoy';
  if (dl === 1) return 'Último: ayer';
  return `Último: hace ${dl} días`;
}

export function lastBootEntry(cfg) {
  const h = Array.isArray(cfg.bootHistory) ? cfg.bootHistory : [];
  return h.length ? h[h.length - 1] : null;
}

function worstColor(parts, ids) {
  const ps = parts.filter((p) => ids.includes(p.id));
  if (ps.length === 0) return 'accent';
  return partColor(ps.reduce((a, b) => (partRatio(b) < partRatio(a) ? b : a)));
}

/** The four tiles; null without a reading (the panel then shows a spinner card). */
export function tilesModel(cfg, now = Date.now()) {
  const h = cfg.health;
  if (!h) return null;
  const sc = computeScore(h, cfg, now);
  const parts = sc ? sc.parts : [];
  const sd = h.sysDrive || {};
  const pc = h.pc || {};

  let space = `${gb(sd.free)} libres`;
  if (Number(cfg.junkLeft) > 0) space += ` · ${gb(cfg.junkLeft)} para limpiar`;

  const boot = lastBootEntry(cfg);
  let start = plural(Number(h.startupOn) || 0, 'programa arranca solo', 'programas arrancan solos');
  if (boot) start += ` · ${boot.sec} s`;

  const av = activeAv(h);
  const days = daysSinceUpdate(h, now);
  const current = days === null || days <= UPDATE_CURRENT_DAYS;
  let prot = `${av ? 'Antivirus activo' : 'Sin antivirus activo'} · `;
  prot += days === null ? 'Windows sin datos' : current ? 'Windows al día' : 'Windows atrasado';
  if (h.rebootPending) prot += ' · falta reiniciar';
  const protOk = !!(av && av.upToDate) && current && !h.rebootPending;

  const ramKnown = pc.ramUsedPct !== null && pc.ramUsedPct !== undefined;
  let perf = cfg.optimizado ? 'Optimizada' : 'Sin optimizar';
  if (ramKnown) perf += ` · memoria al ${pc.ramUsedPct}%`;

  return [
    { id: 'espacio', title: 'Espacio', icon: 'limpieza', color: worstColor(parts, ['espacio', 'basura']), status: space, button: { label: 'Liberar', page: 'limpieza', solid: true } },
    { id: 'arranque', title: 'Arranque', icon: 'arranque', color: worstColor(parts, ['inicio']), status: start, button: { label: 'Revisar', page: 'arranque' } },
    { id: 'proteccion', title: 'Protección', icon: 'shield', color: worstColor(parts, ['seguridad', 'windows']), status: prot, button: protOk ? null : { label: 'Ver', page: 'salud' } },
    {
      id: 'rendimiento',
      title: 'Rendimiento',
      icon: 'optim',
      color: cfg.optimizado ? 'ok' : worstColor(parts, ['ram']),
      status: perf,
      button: cfg.optimizado ? null : { label: 'Optimizar', page: 'optim' },
    },
  ];
}

/** At most one notice: low space first, then a long time without a restart. */
export function noticeModel(health, now = Date.now()) {
  if (!health) return null;
  const pct = freePct(health);
  if (pct !== null && pct < 10) {
    return { bold: `Te queda poco espacio (${gb(health.sysDrive.free)}).`, rest: [' Con menos del 10% libre Windows se pone lento.'] };
  }
  const up = daysAgo(health.lastBoot, now);
  if (up !== null && up >= 7 && !health.rebootPending) {
    const bold = `Tu PC lleva ${up} días sin reiniciarse.`;
    if (health.fastStartup) return { bold, rest: [' Apagar no la reinicia del todo: usá ', { b: 'Reiniciar' }, ' de vez en cuando.'] };
    return { bold, rest: [' Reiniciala de vez en cuando.'] };
  }
  return null;
}

/** "Lo que hizo Vorquel por tu PC": only the items that apply, in a fixed order. */
export function resultsModel(cfg) {
  const st = cfg.stats || {};
  const items = [];
  if (Number(st.freedBytes) > 0) items.push({ icon: 'limpieza', value: gb(st.freedBytes), label: 'liberados' });
  if (Number(st.startupDisabled) > 0) {
    items.push({ icon: 'arranque', value: plural(st.startupDisabled, 'programa', 'programas'), label: 'menos al iniciar' });
  }
  const boot = lastBootEntry(cfg);
  if (boot) {
    const base = Number(cfg.bootBaseline);
    if (Number.isFinite(base) && base - boot.sec > 2) {
      items.push({ icon: 'clock', value: `${base - boot.sec} s`, label: 'más rápido al prender', tip: `Antes ${cfg.bootBaseline} s, ahora ${boot.sec} s` });
    } else {
      items.push({ icon: 'clock', value: `${boot.sec} s`, label: 'tarda en prender' });
    }
  }
  if (cfg.optimizado) items.push({ icon: 'optim', value: 'Optimizada', label: 'rendimiento' });
  if (cfg.adblock && cfg.adblock.on) items.push({ icon: 'anuncios', value: 'Sin anuncios', label: 'bloqueador activo' });
  return items;
}

/** Header line under the greeting. */
export function machineLine(health) {
  if (!health) return 'Vorquel Vardelo · Mantenimiento de tu PC';
  const pc = health.pc || {};
  const name = `${pc.maker ?? ''} ${pc.model ?? ''}`.trim();
  return `${name} · ${pc.os ?? ''}`;
}

/** Gauge timing: longer moves take longer, capped so a first draw never drags. */
export function gaugeDuration(from, to) {
  return Math.min(1600, 500 + 14 * Math.abs(to - from));
}

export function easeOut(t) {
  const c = Math.min(1, Math.max(0, t));
  return 1 - (1 - c) ** 3;
}
