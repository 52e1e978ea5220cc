// The health score, the customer's service state and the shield they colour together.
// Pure functions of (health reading, settings document, now): the home panel, the tray and the
// share card all compute from the same stored reading, so they can never disagree.

import { gb, agoText, fmtDate, plural, daysAgo, toTime, DAY, MONTH } from './format.js';

const SERVICE_EVERY_MS = 182.6 * DAY;

function known(v) {
  return v !== null && v !== undefined && Number.isFinite(Number(v));
}

function clampPts(p, max) {
  return Math.min(max, Math.max(0, Math.round(p)));
}

/** Free percentage of the system drive, or null when its size is unknown. */
export function freePct(health) {
  const sd = (health && health.sysDrive) || {};
  if (!sd.size) return null;
  return (100 * (Number(sd.free) || 0)) / Number(sd.size);
}

/** "failing" | "healthy" | "warning" | "unknown", in that order of precedence. */
export function diskState(text) {
  const t = String(text ?? '').toLowerCase();
  if (t.includes('unhealthy')) return 'failing';
  if (t.includes('healthy') || t.includes('ok')) return 'healthy';
  if (t.includes('warning')) return 'warning';
  return 'unknown';
}

export function diskKind(media) {
  return media === 'SSD' || media === 'HDD' ? media : 'other';
}

/** The first antivirus that is switched on, or null; undefined when Windows reported none at all. */
export function activeAv(health) {
  const av = health && Array.isArray(health.av) ? health.av : [];
  if (av.length === 0) return undefined;
  return av.find((a) => a && a.enabled) || null;
}

function espacio(health) {
  const sd = health.sysDrive || {};
  const pct = freePct(health);
  let pts;
  if (pct === null) pts = 14;
  else if (pct >= 25) pts = 20;
  else if (pct >= 15) pts = 14;
  else if (pct >= 10) pts = 8;
  else if (pct >= 5) pts = 4;
  else pts = 0;
  const detail = pct === null ? 'Sin datos' : `${gb(sd.free)} libres de ${gb(sd.size, 0)} (${Math.round(pct)}%)`;
  return { id: 'espacio', label: 'Espacio libre', max: 20, pts, detail, page: 'limpieza', tip: 'Liberá espacio' };
}

function inicio(health) {
  const n = Number(health.startupOn) || 0;
  let pts;
  if (n <= 5) pts = 15;
  else if (n <= 8) pts = 11;
  else if (n <= 12) pts = 7;
  else if (n <= 16) pts = 3;
  else pts = 0;
  const detail = `${plural(n, 'programa arranca', 'programas arrancan')} con Windows`;
  return { id: 'inicio', label: 'Programas al iniciar', max: 15, pts, detail, page: 'arranque', tip: 'Revisá cuáles arrancan' };
}

function basura(cfg) {
  const j = cfg.junkLeft;
  let pts;
  if (!known(j)) pts = 7;
  else if (j < 512000000) pts = 10;
  else if (j < 2000000000) pts = 7;
  else if (j < 5000000000) pts = 4;
  else pts = 1;
  const detail = known(j) ? `${gb(j)} para liberar` : 'Todavía no se revisó';
  return { id: 'basura', label: 'Archivos basura', max: 10, pts, detail, page: 'limpieza', tip: 'Limpiá temporales' };
}

function ram(health) {
  const pc = health.pc || {};
  const p = pc.ramUsedPct;
  let pts;
  if (!known(p)) pts = 7;
  else if (p < 70) pts = 10;
  else if (p < 80) pts = 7;
  else if (p < 90) pts = 4;
  else pts = 1;
  const detail = known(p) ? `${p}% en uso de ${gb(pc.ramBytes, 0)}` : 'Sin datos';
  return { id: 'ram', label: 'Memoria', max: 10, pts, detail, page: 'procesos', tip: 'Mirá qué la está usando' };
}

const DISK_STATE_TEXT = {
  healthy: 'sin errores',
  warning: 'con advertencias',
  failing: 'con fallas',
  unknown: 'estado desconocido',
};
const DISK_KIND_TEXT = { SSD: 'SSD', HDD: 'Disco mecánico', other: 'Disco' };

function disco(health) {
  const disk = health.disk || {};
  const state = diskState(disk.health);
  const kind = diskKind(disk.media);
  let pts;
  if (state === 'healthy') pts = kind === 'SSD' ? 15 : kind === 'HDD' ? 9 : 12;
  else if (state === 'warning') pts = 4;
  else if (state === 'failing') pts = 0;
  else pts = 12;
  return {
    id: 'disco',
    label: 'Disco',
    max: 15,
    pts,
    detail: `${DISK_KIND_TEXT[kind]} · ${DISK_STATE_TEXT[state]}`,
    page: 'salud',
    tip: kind === 'HDD' ? 'Un SSD lo acelera mucho' : 'Ver salud del disco',
  };
}

function bateria(health) {
  const b = health.battery;
  let pts;
  let detail;
  if (!b) {
    pts = 10;
    detail = 'PC de escritorio';
  } else if (!known(b.healthPct)) {
    pts = 8;
    detail = `${b.percent ?? 0}% de carga`;
  } else {
    const h = b.healthPct;
    pts = h >= 80 ? 10 : h >= 65 ? 7 : h >= 50 ? 4 : 1;
    detail = `Rinde el ${b.healthPct}% de cuando era nueva`;
  }
  return { id: 'bateria', label: 'Batería', max: 10, pts, detail, page: 'salud', tip: 'Ver batería' };
}

function seguridad(health) {
  const a = activeAv(health);
  let pts;
  let detail;
  if (a === undefined) {
    pts = 7;
    detail = 'Sin datos';
  } else if (a === null) {
    pts = 0;
    detail = 'Ningún antivirus activo';
  } else {
    pts = a.upToDate ? 10 : 6;
    detail = `${a.name} ${a.upToDate ? 'activo y al día' : 'activo, sin actualizar'}`;
  }
  return { id: 'seguridad', label: 'Antivirus', max: 10, pts, detail, page: 'salud', tip: 'Ver seguridad' };
}

/** Windows counts as up to date for this many days after its last update. */
export const UPDATE_CURRENT_DAYS = 35;

/** Whole days since Windows last installed an update, or null when the reading has no date. */
export function daysSinceUpdate(health, now = Date.now()) {
  return daysAgo(health && health.lastUpdate, now);
}

function windows(health, now) {
  const lu = health.lastUpdate;
  const d = daysSinceUpdate(health, now);
  let pts;
  let detail;
  if (d === null) {
    pts = 7;
    detail = 'Sin datos';
  } else {
    pts = d <= UPDATE_CURRENT_DAYS ? 10 : d <= 60 ? 7 : d <= 120 ? 3 : 0;
    detail = `Última actualización ${agoText(lu, now)}${health.rebootPending ? ' · espera reinicio' : ''}`;
  }
  if (health.rebootPending) pts = Math.max(0, pts - 2);
  return { id: 'windows', label: 'Windows al día', max: 10, pts, detail, page: 'salud', tip: 'Abrir Windows Update' };
}

/** A stored reading older than this is replaced when the home panel is drawn. */
export const HEALTH_FRESH_MS = 10 * 60 * 1000;

export function healthIsFresh(health, now = Date.now()) {
  const at = toTime(health && health.at);
  // A reading dated ahead of now was taken while the clock was wrong; its age is unknown.
  return at !== null && now >= at && now - at < HEALTH_FRESH_MS;
}

/** The score of a reading, or null when there is no reading or it lacks the machine block. */
export function computeScore(health, cfg = {}, now = Date.now()) {
  if (!health || !health.pc) return null;
  const parts = [
    espacio(health),
    inicio(health),
    basura(cfg),
    ram(health),
    disco(health),
    bateria(health),
    seguridad(health),
    windows(health, now),
  ].map((p) => ({ ...p, pts: clampPts(p.pts, p.max) }));
  const total = parts.reduce((s, p) => s + p.pts, 0);
  return { total, parts };
}

/** Colour token, name and shield key for a total (null: no score yet). */
export function scoreLook(total) {
  if (total === null || total === undefined) return { color: 'accent', name: 'Revisando…', shield: 'blue' };
  if (total >= 90) return { color: 'ok', name: 'Excelente', shield: 'green' };
  if (total >= 80) return { color: 'ok', name: 'Muy bien', shield: 'green' };
  if (total >= 55) return { color: 'warn', name: 'Mejorable', shield: 'amber' };
  return { color: 'bad', name: 'Necesita atención', shield: 'red' };
}

export function partRatio(part) {
  return part.max ? part.pts / part.max : 0;
}

export function partColor(part) {
  const r = partRatio(part);
  if (r >= 0.8) return 'ok';
  if (r >= 0.45) return 'warn';
  return 'bad';
}

export function needsFix(part) {
  return partRatio(part) < 0.8;
}

/** Card heading by total. */
export function scoreHeading(total) {
  if (total === null || total === undefined) return 'Revisando tu PC…';
  if (total >= 90) return 'Tu PC está impecable';
  if (total >= 80) return 'Tu PC está en muy buen estado';
  if (total >= 55) return 'Tu PC puede andar mejor';
  return 'Tu PC necesita una mano';
}

export function scoreSubline(score) {
  if (!score) return 'Tarda unos segundos.';
  const n = score.parts.filter(needsFix).length;
  return n === 0 ? 'Nada para mejorar por ahora' : plural(n, 'cosa para mejorar', 'cosas para mejorar');
}

/** Where a linked customer stands with the shop's six-monthly service; null for everyone else. */
export function serviceState(cfg = {}, now = Date.now()) {
  const last = toTime(cfg.lastService);
  if (cfg.mode !== 'cliente' || last === null) return null;
  const months = (now - last) / MONTH;
  if (months >= 12) {
    return {
      key: 'crit',
      color: 'bad',
      badge: 'Service vencido',
      text: 'Pasó más de un año desde la última limpieza. Conviene hacerla pronto.',
      shield: 'red',
    };
  }
  if (months >= 6) {
    return { key: 'warn', color: 'warn', badge: 'Le toca el service', text: 'Pasaron 6 meses desde la última limpieza.', shield: 'amber' };
  }
  const next = last + SERVICE_EVERY_MS;
  return { key: 'ok', color: 'ok', badge: 'Service al día', text: `Próximo service: ${fmtDate(next)}.`, shield: null };
}

/** Colour and tooltip of the notification-area shield: a due service outranks the score. */
export function trayState(cfg = {}, now = Date.now()) {
  const sc = computeScore(cfg.health, cfg, now);
  const st = serviceState(cfg, now);
  const color = (st && st.shield) || scoreLook(sc ? sc.total : null).shield;
  let tip = 'Vorquel Vardelo';
  if (sc) {
    tip = `Vorquel Vardelo · Salud ${sc.total}/100`;
    if (st && (st.key === 'warn' || st.key === 'crit')) tip += ` · ${st.badge}`;
  }
  return { color, tip };
}

/** Lifetime statistics from the stored reading. Callers save. Returns the score or null. */
export function recordScore(cfg, now = Date.now()) {
  const sc = computeScore(cfg.health, cfg, now);
  if (!sc) return null;
  const stats = (cfg.stats = cfg.stats && typeof cfg.stats === 'object' ? cfg.stats : {});
  if (stats.firstScore === undefined || stats.firstScore === null) {
    stats.firstScore = sc.total;
    stats.firstScoreAt = now;
  }
  stats.lastScore = sc.total;
  stats.bestScore = Math.max(Number(stats.bestScore) || 0, sc.total);
  return sc;
}
