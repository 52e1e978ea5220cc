// Rules of the update notices and automatic installs: what a check leaves behind, when an
// automatic install waits or retries, and the texts of the banner and the version card.
// No DOM, no host calls.

import { toTime, agoText, fmtDate } from './format.js';

export const RETRY_IN_USE_MS = 15 * 60000;
export const RETRY_OTHER_MS = 3 * 3600000;
export const WAIT_BUSY_MS = 10 * 60000;
export const AUTO_AFTER_CHECK_MS = 1500;
export const FIRST_RUN_CHECK_MS = 6000;

/** An automatic install waits while any of these runs (busy markers of the other screens). */
export function longTaskRunning(busy) {
  const b = busy || {};
  if (b.maintState && b.maintState.running) return true;
  if (b.big === 'search') return true;
  return ['scan', 'junk', 'junkPerm', 'dns', 'speed', 'net', 'optim', 'startup'].some((k) => !!b[k]);
}

/** How long a failed automatic install waits: the window in use clears sooner than a failure. */
export function retryDelay(message) {
  return String(message ?? '').includes('en_uso') ? RETRY_IN_USE_MS : RETRY_OTHER_MS;
}

export function autoUpdOn(cfg) {
  return cfg.autoUpd !== false;
}

/**
 * What a successful `update_check` answer does to the settings document and the page cache.
 * Answers { update, msg, autoInstall, notice } — `notice` the notification to show, or null.
 */
export function afterCheck(cfg, reply, { manual, runningVersion, now }) {
  const r = reply && typeof reply === 'object' ? reply : {};
  const available = r.available === true;
  const out = { update: available ? r : null, msg: null, autoInstall: false, notice: null };
  if (!available) out.msg = `Tenés la última versión (${(typeof r.current === 'string' && r.current) || runningVersion}).`;
  cfg.lastUpdCheck = now;
  const auto = autoUpdOn(cfg);
  if (available && !manual && auto) out.autoInstall = true;
  if (available && !auto && cfg.updNotified !== r.version) {
    cfg.updNotified = r.version;
    if (!manual) {
      out.notice = {
        title: 'Hay una versión nueva de Vorquel Vardelo',
        body: `La ${r.version} ya está lista. Se actualiza con un clic, sin reinstalar.`,
        page: 'inicio',
        button: 'Ver',
      };
    }
  }
  return out;
}

/** The version card's text left by a failed check: only a check the user asked for explains. */
export function failedCheckMsg(error, manual) {
  return manual ? `No se pudo revisar ahora (${error}).` : '';
}

/** Title, text and whether a spinner stands in for the button, for the banner of `update`. */
export function bannerModel(update, upd) {
  const v = String(update.version ?? '');
  const title = upd === 'inst' ? `Instalando la versión ${v}…` : `Hay una versión nueva: ${v}`;
  let text;
  if (upd === 'inst') text = 'El programa se cierra y se vuelve a abrir solo en unos segundos.';
  else if (upd === 'down') text = 'Descargando y comprobando que sea la original…';
  else {
    const notes = typeof update.notes === 'string' && update.notes ? update.notes : 'Mejoras y arreglos.';
    text = `${notes} No hace falta reinstalar.`;
  }
  return { title, text, spinner: !!upd };
}

/** The version card's text when no new version is known. */
export function versionCardText({ checking, msg, cfg, version, now }) {
  if (checking) return 'Buscando…';
  if (msg) return msg;
  const at = toTime(cfg.updatedAt);
  if (cfg.updatedTo === version && at !== null) {
    const when = agoText(at, now) === 'hoy' ? 'hoy' : `el ${fmtDate(at)}`;
    return `Se actualizó ${cfg.updatedAuto ? 'solo ' : ''}${when}.`;
  }
  return 'Tenés la última versión.';
}
