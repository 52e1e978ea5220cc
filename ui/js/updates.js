// Update notices and installs as the user sees them: the checks, the automatic install that
// waits for every long task, the manual one, and the banner and version card drawn from them.
//
// `createUpdates` takes everything it touches (host calls, state, redraws and a clock), so tests
// can run hours of timers at once; the page uses the one instance wired below.

import { state } from './state.js';
import { inv, save, errText } from './host.js';
import { rerenderIf } from './shell.js';
import { toast } from './dialogs.js';
import { notify } from './tray.js';
import { esc } from './format.js';
import { realClock } from './clock.js';
import { SIX_HOURS } from './routine_model.js';
import {
  longTaskRunning,
  retryDelay,
  autoUpdOn,
  afterCheck,
  failedCheckMsg,
  bannerModel,
  versionCardText,
  WAIT_BUSY_MS,
  AUTO_AFTER_CHECK_MS,
  FIRST_RUN_CHECK_MS,
} from './update_model.js';

export function createUpdates(d) {
  const { clock } = d;
  // One pending automatic-install attempt at a time: a check that finds the version again
  // replaces a retry instead of adding a second timer beside it.
  let autoTimer = null;
  let checkTimer = null;

  function redraw() {
    d.rerenderIf('inicio');
    d.rerenderIf('ayuda');
  }

  function scheduleAuto(ms) {
    if (autoTimer !== null) clock.clearTimeout(autoTimer);
    autoTimer = clock.setTimeout(() => {
      autoTimer = null;
      tryAutoUpdate();
    }, ms);
  }

  async function checkUpdate(manual = false) {
    const { busy, cache } = d.state;
    if (busy.updCheck) return;
    busy.updCheck = true;
    if (manual) d.rerenderIf('ayuda');
    try {
      const r = await d.inv('update_check');
      const out = afterCheck(d.state.cfg, r, { manual, runningVersion: d.state.info.version, now: clock.now() });
      if (out.update) cache.update = out.update;
      else {
        delete cache.update;
        cache.updMsg = out.msg;
      }
      if (out.autoInstall) scheduleAuto(AUTO_AFTER_CHECK_MS);
      if (out.notice) d.notify(out.notice.title, out.notice.body, out.notice.page, out.notice.button);
      d.save();
    } catch (e) {
      cache.updMsg = failedCheckMsg(errText(e), manual);
    } finally {
      delete busy.updCheck;
      redraw();
    }
  }

  async function tryAutoUpdate() {
    const { busy, cache, cfg, info } = d.state;
    if (!cache.update || busy.upd || !autoUpdOn(cfg)) return;
    if (longTaskRunning(busy)) {
      scheduleAuto(WAIT_BUSY_MS);
      return;
    }
    busy.upd = 'down';
    redraw();
    cfg.autoUpdFrom = info.version;
    cfg.autoUpdAt = clock.now();
    d.save();
    try {
      await d.inv('update_install', { auto: true });
      busy.upd = 'inst';
      redraw();
    } catch (e) {
      delete busy.upd;
      redraw();
      scheduleAuto(retryDelay(errText(e)));
    }
  }

  async function doUpdate() {
    const { busy } = d.state;
    if (busy.upd) return;
    busy.upd = 'down';
    redraw();
    try {
      await d.inv('update_install');
      busy.upd = 'inst';
      redraw();
    } catch (e) {
      delete busy.upd;
      redraw();
      d.toast(`No se pudo actualizar: ${esc(errText(e))}`);
    }
  }

  /** The routine's update timer: a first check after `firstMs`, then every 6 hours. */
  function startTimer(firstMs) {
    if (checkTimer !== null) return;
    const tick = () => {
      checkTimer = clock.setTimeout(tick, SIX_HOURS);
      checkUpdate(false);
    };
    checkTimer = clock.setTimeout(tick, firstMs);
  }

  /** A first run (no mode yet) makes one check, a few seconds after the page starts. */
  function firstRunCheck() {
    clock.setTimeout(() => checkUpdate(false), FIRST_RUN_CHECK_MS);
  }

  function setAutoUpd(on) {
    d.state.cfg.autoUpd = !!on;
    d.save();
    d.rerenderIf('ayuda');
    if (on && d.state.cache.update) tryAutoUpdate();
  }

  return { checkUpdate, tryAutoUpdate, doUpdate, startTimer, firstRunCheck, setAutoUpd };
}

let page = null;
/** The page's instance, made on first use (modules that import this one may still be loading). */
export function updates() {
  if (!page) {
    page = createUpdates({
      inv: (cmd, args) => inv(cmd, args),
      state,
      save: () => save(),
      notify: (...a) => notify(...a),
      rerenderIf: (id) => rerenderIf(id),
      toast: (html) => toast(html),
      clock: realClock,
    });
  }
  return page;
}

export const checkUpdate = (manual) => updates().checkUpdate(manual);
export const tryAutoUpdate = () => updates().tryAutoUpdate();
export const doUpdate = () => updates().doUpdate();

// ---- drawing: the home panel and the settings screen show the same banner

/** The banner while a new version is known, else an empty text. */
export function updateBannerHtml() {
  const u = state.cache.update;
  if (!u) return '';
  const m = bannerModel(u, state.busy.upd);
  const right = m.spinner
    ? '<span class="spin xs" aria-hidden="true"></span>'
    : '<button type="button" class="btn primary sm" data-act="upd-install">Actualizar</button>';
  return `<section class="card action-row upd-banner" id="upd-banner" aria-label="Versión nueva"><div class="a-txt"><b>${esc(m.title)}</b><span>${esc(m.text)}</span></div>${right}</section>`;
}

/** Section "Versión" of the settings screen: the banner or the version card, then "Actualizar solo". */
export function versionSectionHtml() {
  const { cfg, info, busy, cache } = state;
  const checking = !!busy.updCheck;
  const top =
    updateBannerHtml() ||
    `<section class="card action-row" id="upd-card"><div class="a-txt"><b>Vorquel Vardelo ${esc(info.version)}</b><span>${esc(
      versionCardText({ checking, msg: cache.updMsg, cfg, version: info.version, now: Date.now() }),
    )}</span></div><button type="button" class="btn ghost sm" data-act="upd-check"${checking ? ' disabled' : ''}>Buscar actualizaciones</button></section>`;
  return `${top}
<section class="card action-row" id="upd-auto"><div class="a-txt"><b id="upd-auto-t">Actualizar solo</b><span>Busca versiones nuevas al prender la PC y cada 6 horas. Si hay una, se instala sola mientras no estás usando el programa. Solo acepta versiones firmadas por Vorquel.</span></div>
<button type="button" class="switch" role="switch" aria-checked="${autoUpdOn(cfg)}" aria-labelledby="upd-auto-t" data-act="upd-auto"></button></section>`;
}

/** Handlers of what the two drawings above hold; screens add them to their own. */
export const updateActions = {
  'upd-install': () => doUpdate(),
  'upd-check': () => checkUpdate(true),
  'upd-auto': (el) => updates().setAutoUpd(el.getAttribute('aria-checked') !== 'true'),
};
