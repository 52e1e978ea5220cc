// The page's start: pick the transport, read the host's facts and the settings, draw, colour
// the shield, register, and keep the Optimize screen's power reading current.

import { state } from './state.js';
import { inv, save, useTransport } from './host.js';
import { render, go, wireShell } from './shell.js';
import { wireTitleBar } from './title_bar.js';
import { followScale } from './scale.js';
import { updateTray } from './tray.js';
import { registerApp } from './registration.js';
import { recordVersion } from './lifecycle.js';
import { knownScreen } from './screens.js';
import { pickTransport } from './transport.js';
import { createDemoBackend } from './demo.js';
// Background routine and update checks
import { backgroundRoutine } from './background_routine.js';
import { updates } from './updates.js';

function isDoc(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

async function pollPower() {
  if (state.view !== 'optim' || !state.cfg.mode) return;
  try {
    const p = await inv('power_state');
    const old = state.cache.power;
    if (!old || old.ac !== p.ac || old.hasBattery !== p.hasBattery) state.cache.power = p;
  } catch {
    /* next poll */
  }
}

export async function start() {
  const t = pickTransport(window, () =>
    createDemoBackend({
      delayScale: typeof window.KX_DEMO_SPEED === 'number' ? window.KX_DEMO_SPEED : 1,
      openTab: (url) => window.open(url, '_blank', 'noopener'),
    }),
  );
  useTransport(t);
  if (t.kind === 'demo') window.kxDemo = t;

  followScale();
  wireTitleBar();
  wireShell();

  let hostVersion = null;
  try {
    const info = await inv('app_info');
    if (isDoc(info)) {
      state.info = { ...state.info, ...info };
      if (typeof info.version === 'string' && info.version) hostVersion = info.version;
    }
  } catch {
    /* keep the built-in version */
  }

  let doc = null;
  try {
    doc = await inv('config_get');
  } catch {
    /* start as a first run */
  }
  state.cfg = isDoc(doc) ? doc : {};
  const { cfg } = state;
  if (!cfg.theme) cfg.theme = 'dark';

  if (hostVersion && recordVersion(cfg, hostVersion, Date.now())) save();

  try {
    const p = await inv('take_page');
    if (knownScreen(p)) state.view = p;
  } catch {
    /* no start page */
  }
  t.on('open-page', (id) => {
    if (!knownScreen(id)) return;
    // A link screen opened from the settings gives way; the first-run one keeps what was typed.
    if (state.cfg.mode) state.link = null;
    go(id);
  });

  render();
  updateTray();

  // With a mode the background routine starts; a first run only checks for updates once.
  // Browser tests of other screens may keep the demo's timers quiet (KX_DEMO_NO_ROUTINE).
  const routineOn = !(t.kind === 'demo' && window.KX_DEMO_NO_ROUTINE === true);
  if (cfg.mode) {
    registerApp();
    if (routineOn) backgroundRoutine();
  } else if (routineOn) updates().firstRunCheck();
  setInterval(pollPower, 30000);
  document.documentElement.dataset.ready = '1';
}
