// Rules of the background routine that lives in the page while the window is hidden: its
// timers, which boot measurements count, and which reminder is due. No DOM, no host calls.

import { toTime, DAY } from './format.js';
import { serviceState } from './score.js';

export const SIX_HOURS = 6 * 3600000;
/** How the routine waits for the host to call the machine ready after a logon start. */
export const BOOT_POLL_MS = 5000;
export const BOOT_POLLS = 60;
export const BOOT_KEEP = 20;
const DESKTOP_WINDOW_MS = 10 * 60000;
const MIN_SEC = 3;
const MAX_SEC = 600;

/**
 * First delays of the routine's timers. A logon start leaves the machine time to settle
 * before anything heavy runs; a start by hand acts almost at once.
 */
export function routineDelays(atLogin) {
  return atLogin
    ? { health: 90000, link: 150000, update: 120000, every: SIX_HOURS }
    : { health: 2000, link: 15000, update: 6000, every: SIX_HOURS };
}

/**
 * Whether a boot measurement counts. `ready` is the host's `boot_info` answer, `facts` the `boot`
 * script's result, `history` the stored `bootHistory`. Answers { entry: { sec, boot } } or
 * { skip: reason } (reasons are for the console only).
 */
export function bootMeasurement(ready, facts, history) {
  if (!ready || ready.launchedAtLogin !== true) return { skip: 'not at logon' };
  if (ready.timedOut === true) return { skip: 'timed out' };
  const readyMs = toTime(ready.readyMs);
  if (readyMs === null) return { skip: 'no ready time' };
  if (!facts || facts.ok !== true) return { skip: 'boot script failed' };
  const desk = toTime(facts.explorerStart);
  if (desk === null) return { skip: 'no desktop start' };
  const appStart = toTime(ready.appStartMs);
  // A desktop restarted after logon starts after the program: its start says nothing of the boot.
  if (appStart === null || appStart - desk > DESKTOP_WINDOW_MS || readyMs <= desk) return { skip: 'desktop out of range' };
  const sec = Math.round((readyMs - desk) / 1000);
  if (sec < MIN_SEC || sec > MAX_SEC) return { skip: 'implausible' };
  const boot = facts.lastBoot ?? null;
  const list = Array.isArray(history) ? history : [];
  if (list.some((e) => e && e.boot === boot && e.sec === sec)) return { skip: 'duplicate' };
  return { entry: { sec, boot } };
}

/** The history with `entry` appended, oldest dropped past the limit. */
export function appendBoot(history, entry) {
  const list = Array.isArray(history) ? history.slice() : [];
  list.push(entry);
  return list.slice(-BOOT_KEEP);
}

function since(now, t) {
  return now - (toTime(t) ?? 0);
}

/**
 * The reminder a check shows now, or null: at most one, the service before the maintenance.
 * `stamp` names the field the caller sets to now once it has been shown.
 */
export function dueReminder(cfg, now) {
  if (cfg.reminders === false || !cfg.mode) return null;
  const st = serviceState(cfg, now);
  if (st && (st.key === 'warn' || st.key === 'crit')) {
    if (since(now, cfg.lastServiceReminder) > 7 * DAY) {
      return {
        stamp: 'lastServiceReminder',
        title: st.key === 'crit' ? 'Tu equipo necesita el service' : 'Le toca el service a tu equipo',
        body: `${st.text} Pedí turno en Vorquel desde el programa.`,
        page: 'inicio',
        button: 'Ver',
      };
    }
  }
  const last = toTime(cfg.lastMaint);
  if (last !== null && now - last > 30 * DAY && since(now, cfg.lastMaintReminder) > 7 * DAY) {
    return {
      stamp: 'lastMaintReminder',
      title: 'Tu PC te pide un mantenimiento',
      body: 'Hace un mes que no la limpiás ni la revisás. Es un solo clic.',
      page: 'inicio',
      button: 'Hacer mantenimiento',
    };
  }
  return null;
}
