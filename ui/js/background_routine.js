// The routine the page keeps running while the window is hidden in the notification area:
// the boot measurement after a logon start, the 6-hourly health reading with its reminder
// check, the re-check of a provisional customer link, and the update timer.
//
// `createRoutine` takes everything it touches (host calls, state, redraws, a clock), so tests
// can run days of timers at once; the page uses the one instance wired below.

import { state } from './state.js';
import { inv, ps, save, isDemo } from './host.js';
import { rerenderIf } from './shell.js';
import { refreshHealth } from './health.js';
import { notify, updateTray } from './tray.js';
import { toTime } from './format.js';
import { realClock } from './clock.js';
import { CRM_VERIFY_URL } from './deploy.js';
import { updates } from './updates.js';
import { routineDelays, bootMeasurement, appendBoot, dueReminder, BOOT_POLL_MS, BOOT_POLLS } from './routine_model.js';

export function createRoutine(d) {
  const { clock } = d;
  let started = false;

  const sleep = (ms) => new Promise((resolve) => clock.setTimeout(resolve, ms));

  async function askBoot() {
    try {
      return await d.inv('boot_info');
    } catch {
      return null;
    }
  }

  /** Measures how long the machine took to become usable after this logon; the entry or null. */
  async function measureBoot() {
    let r = await askBoot();
    if (!r || r.launchedAtLogin !== true) return null;
    // The host gives up by itself (timedOut) when the machine never settles: no use asking on.
    for (let i = 0; i < BOOT_POLLS && toTime(r.readyMs) === null && r.timedOut !== true; i++) {
      await sleep(BOOT_POLL_MS);
      r = await askBoot();
      if (!r) return null;
    }
    if (toTime(r.readyMs) === null || r.timedOut === true) return null;
    let facts = null;
    try {
      facts = await d.ps('boot');
    } catch {
      return null;
    }
    const { cfg } = d.state;
    const m = bootMeasurement(r, facts, cfg.bootHistory);
    if (!m.entry) {
      console.info(`boot: nothing recorded (${m.skip})`);
      return null;
    }
    const entry = { at: clock.now(), sec: m.entry.sec, boot: m.entry.boot };
    cfg.bootHistory = appendBoot(cfg.bootHistory, entry);
    d.save();
    d.rerenderIf('inicio');
    d.rerenderIf('arranque');
    return entry;
  }

  /** Shows the reminder that is due, if any (one per check); answers it or null. */
  function checkReminders() {
    const { cfg } = d.state;
    const now = clock.now();
    const rem = dueReminder(cfg, now);
    if (!rem) return null;
    d.notify(rem.title, rem.body, rem.page, rem.button);
    cfg[rem.stamp] = now;
    d.save();
    return rem;
  }

  /** Confirms a link made while the shop's system could not be reached. */
  async function retryVerify() {
    const { cfg } = d.state;
    if (d.isDemo() || cfg.vinculo !== 'provisorio' || !cfg.order) return false;
    const order = cfg.order;
    let r = null;
    try {
      r = await d.ps('verify', { url: d.crmUrl, order: String(order), dni: typeof cfg.dni4 === 'string' ? cfg.dni4 : '' });
    } catch {
      return false;
    }
    if (!r || r.ok !== true || r.valido !== true) return false;
    // The user may have unlinked or linked another order while the shop answered.
    const cur = d.state.cfg;
    if (cur.vinculo !== 'provisorio' || cur.order !== order) return false;
    cur.vinculo = 'verificado';
    if (typeof r.cliente === 'string' && r.cliente) cur.cliente = r.cliente;
    const last = toTime(r.lastService);
    if (last !== null) {
      cur.lastService = last;
      cur.lastServiceReminder = 0;
    }
    delete cur.dni4;
    d.save();
    d.updateTray();
    d.rerenderIf('ayuda');
    d.rerenderIf('inicio');
    return true;
  }

  function every(first, period, fn) {
    const tick = () => {
      clock.setTimeout(tick, period);
      Promise.resolve()
        .then(fn)
        .catch((e) => console.warn(`routine: ${e && e.message ? e.message : e}`));
    };
    clock.setTimeout(tick, first);
  }

  async function healthAndReminders() {
    await d.refreshHealth(true);
    d.rerenderIf('inicio');
    checkReminders();
  }

  /** Started once per page start with a mode chosen: the boot first, then the timers. */
  async function backgroundRoutine() {
    if (started) return;
    started = true;
    const delays = routineDelays(d.state.info.launchedAtLogin === true);
    await measureBoot();
    every(delays.health, delays.every, healthAndReminders);
    every(delays.link, delays.every, retryVerify);
    d.updates.startTimer(delays.update);
  }

  return { measureBoot, checkReminders, retryVerify, backgroundRoutine };
}

let page = null;
function routine() {
  if (!page) {
    page = createRoutine({
      inv: (cmd, args) => inv(cmd, args),
      ps: (name, args) => ps(name, args),
      state,
      save: () => save(),
      notify: (...a) => notify(...a),
      updateTray: () => updateTray(),
      refreshHealth: (force) => refreshHealth(force),
      rerenderIf: (id) => rerenderIf(id),
      isDemo: () => isDemo(),
      crmUrl: CRM_VERIFY_URL,
      updates: updates(),
      clock: realClock,
    });
  }
  return page;
}

export const backgroundRoutine = () => routine().backgroundRoutine();
export const measureBoot = () => routine().measureBoot();
export const checkReminders = () => routine().checkReminders();
export const retryVerify = () => routine().retryVerify();
