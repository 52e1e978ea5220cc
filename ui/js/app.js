// The page's core: state holders, the host call, render/go, shared dialogs, the health reading,
// the shield and notifications, and the start-up sequence. Screens live in screens/ and register
// themselves; later features plug into `hooks` so the core never imports them.

import { esc, scaleFor } from './format.js';
import { icon, logo } from './icons.js';
import { trayState, recordScore } from './score.js';
import { recordVersion, firstRunDefaults, knownScreen } from './lifecycle.js';
import { pickTransport } from './transport.js';
import { createDemoBackend } from './demo.js';
import { BUILT_IN_VERSION, SHOP_PAGE, WHATSAPP_NUMBER } from './deploy.js';

/** The page's in-memory state. `cfg` is the master copy of the settings document. */
export const state = {
  cfg: {},
  busy: {},
  cache: {},
  view: 'inicio',
  info: { version: BUILT_IN_VERSION },
  /** The link screen replaces the shell while open: { fromSettings, order, dni, error, busy }. */
  link: null,
  winMax: false,
  healthFailAt: 0,
};

/** Extension points for features that arrive in their own modules (maintenance, share, updates…). */
export const hooks = {};

const screens = new Map();
export function registerScreen(id, draw) {
  screens.set(id, draw);
}

export const NAV = [
  { id: 'inicio', label: 'Inicio' },
  { header: 'Mejorar' },
  { id: 'optim', label: 'Optimizar' },
  { id: 'limpieza', label: 'Liberar espacio' },
  { id: 'arranque', label: 'Programas al iniciar' },
  { id: 'anuncios', label: 'Bloquear anuncios' },
  { header: 'Revisar' },
  { id: 'salud', label: 'Salud' },
  { id: 'velocidad', label: 'Velocidad de internet' },
  { id: 'procesos', label: 'En uso ahora' },
  { id: 'equipo', label: 'Mi equipo' },
];
export const NAV_FOOT = { id: 'ayuda', label: 'Ayuda y ajustes' };

export function screenLabel(id) {
  const e = [...NAV, NAV_FOOT].find((n) => n.id === id);
  return e ? e.label : '';
}

// ---------------------------------------------------------------- host calls

let transport = null;

export function useTransport(t) {
  transport = t;
}

export function isDemo() {
  return !!transport && transport.kind === 'demo';
}

export function errText(e) {
  return e && e.message ? e.message : String(e);
}

/** One host command. Logs failures by command name only: arguments may carry private data. */
export function inv(cmd, args = {}) {
  return transport.call(cmd, args).catch((e) => {
    console.warn(`${cmd}: ${errText(e)}`);
    throw e;
  });
}

export function ps(name, args = {}) {
  return inv('ps', { name, args });
}

export function psAdmin(name, args = {}) {
  return inv('ps_admin', { name, args });
}

export function save() {
  return inv('config_set', { cfg: state.cfg }).catch(() => {});
}

export function openUrl(url) {
  inv('open_external', { url }).catch(() => {});
}

export function wsp(text) {
  openUrl(`https://wa.me/${WHATSAPP_NUMBER}?text=${encodeURIComponent(text)}`);
}

// ---------------------------------------------------------------- render cycle

const $ = (sel, root = document) => root.querySelector(sel);

function navItem(n) {
  const on = state.view === n.id;
  return `<button type="button" class="nav-item${on ? ' on' : ''}" data-go="${n.id}" title="${n.label}"${on ? ' aria-current="page"' : ''}>${icon(n.id)}<span class="lbl">${n.label}</span></button>`;
}

function navHtml() {
  const { cfg, info } = state;
  const list = NAV.map((n) => (n.header ? `<div class="nav-h" role="presentation"><span>${n.header}</span></div>` : navItem(n))).join('');
  let who = cfg.mode === 'cliente' ? `Cliente de Vorquel${cfg.order ? ` · orden #${esc(cfg.order)}` : ''}` : 'Gratis, sin cuenta';
  who += ` · v${esc(info.version)}`;
  const tip = cfg.navMini ? 'Mostrar nombres' : 'Achicar menú';
  return `<nav class="nav" aria-label="Secciones"><div class="nav-list">${list}</div><div class="nav-foot">${navItem(NAV_FOOT)}<div class="nav-who">${who}</div><button type="button" class="nav-toggle" title="${tip}">${icon('chevron', 15)}<span class="lbl">Achicar menú</span></button></div></nav>`;
}

function titleBarHtml() {
  const { cfg, info, winMax } = state;
  const dark = cfg.theme !== 'light';
  const maxTip = winMax ? 'Restaurar' : 'Maximizar';
  return `<div class="tb-brand">${logo(20)}<span class="tb-name">Vorquel Vardelo</span><span class="tb-ver">v${esc(info.version)}</span></div>
<div class="tb-btns">
<button type="button" class="tb-theme" data-act="theme" title="Cambiar entre claro y oscuro" aria-label="Cambiar tema">${icon(dark ? 'sun' : 'moon', 16)}</button>
<button type="button" class="tb-win" data-act="min" title="Minimizar" aria-label="Minimizar">${icon('min', 16)}</button>
<button type="button" class="tb-win" data-act="max" title="${maxTip}" aria-label="${maxTip}">${icon(winMax ? 'restore' : 'max', 16)}</button>
<button type="button" class="tb-win tb-close" data-act="close" title="Cerrar (sigue en la bandeja)" aria-label="Cerrar">${icon('close', 16)}</button>
</div>`;
}

let lastView = null;

/** A key for the focused control, so a keyboard user keeps their place across a rebuild. */
function focusKey() {
  const a = document.activeElement;
  if (!a || a === document.body) return null;
  for (const attr of ['data-act', 'data-go', 'id']) {
    const v = a.getAttribute(attr);
    if (v) return `[${attr}="${CSS.escape(v)}"]`;
  }
  return null;
}

/** Rebuilds the whole window from state. */
export function render() {
  const focused = focusKey();
  paint();
  if (focused) {
    const el = document.querySelector(`#win ${focused}`);
    if (el && el !== document.activeElement) el.focus({ preventScroll: true });
  }
}

function paint() {
  const { cfg } = state;
  const win = $('#win');
  win.classList.toggle('dark', cfg.theme !== 'light');
  win.classList.toggle('light', cfg.theme === 'light');
  win.classList.toggle('mini', !!cfg.navMini);
  $('#tbar').innerHTML = titleBarHtml();

  const shell = $('#shell');
  const main = $('#main');
  const keepScroll = main && lastView === state.view ? main.scrollTop : 0;

  if (state.link) {
    lastView = null;
    shell.className = 'shell solo';
    screens.get('link')(shell);
    return;
  }
  if (!cfg.mode) {
    lastView = null;
    shell.className = 'shell solo';
    screens.get('welcome')(shell);
    return;
  }
  shell.className = 'shell';
  shell.innerHTML = `${navHtml()}<main class="main" id="main"><div class="col" id="col"></div></main>`;
  const draw = screens.get(state.view) || screens.get('inicio');
  draw($('#col'));
  $('#main').scrollTop = keepScroll;
  lastView = state.view;
}

export function go(id) {
  const m = state.busy.maintState;
  if (m && !m.running && id !== 'inicio') delete state.busy.maintState;
  state.view = id;
  render();
}

/** Redraws only when that screen is still on show, so a late answer never covers another screen. */
export function rerenderIf(id) {
  if (state.view === id && state.cfg.mode && !state.link) render();
}

function onShellClick(e) {
  const nav = e.target.closest('[data-go]');
  if (nav && nav.closest('.nav')) {
    go(nav.dataset.go);
    return;
  }
  if (e.target.closest('.nav-toggle')) {
    state.cfg.navMini = !state.cfg.navMini;
    render();
    save();
  }
}

async function onTitleClick(e) {
  const b = e.target.closest('[data-act]');
  if (!b) return;
  const { cfg } = state;
  switch (b.dataset.act) {
    case 'theme':
      cfg.theme = cfg.theme === 'light' ? 'dark' : 'light';
      save();
      render();
      break;
    case 'min':
      inv('win_minimize').catch(() => {});
      break;
    case 'max':
      try {
        state.winMax = !!(await inv('win_toggle_max'));
        render();
      } catch {
        /* the window stays as it was */
      }
      break;
    case 'close':
      inv('win_hide').catch(() => {});
      if (cfg.mode && !cfg.trayHintShown) {
        cfg.trayHintShown = true;
        save();
        notify('Vorquel Vardelo sigue activo', 'Lo encontrás al lado del reloj. Para cerrarlo del todo: clic derecho en el escudo › Salir.', 'inicio');
      }
      break;
    default:
  }
}

// ---------------------------------------------------------------- scale and breakpoints

let scalePending = false;

export function applyScale() {
  const s = scaleFor(window.innerWidth, window.innerHeight);
  document.documentElement.style.zoom = String(s);
  const w = window.innerWidth / s;
  const win = $('#win');
  win.classList.toggle('lt760', w < 760);
  win.classList.toggle('lt900', w < 900);
  win.classList.toggle('lt700', w < 700);
  win.dataset.scale = String(s);
}

let maxTimer = 0;
function onResize() {
  if (!scalePending) {
    scalePending = true;
    requestAnimationFrame(() => {
      scalePending = false;
      applyScale();
    });
  }
  // A double click on the bar or a Windows snap changes the window without our button.
  clearTimeout(maxTimer);
  maxTimer = setTimeout(async () => {
    try {
      const m = !!(await inv('win_is_max'));
      if (m !== state.winMax) {
        state.winMax = m;
        $('#tbar').innerHTML = titleBarHtml();
      }
    } catch {
      /* keep the icon */
    }
  }, 150);
}

// ---------------------------------------------------------------- toasts and dialogs

/** A short message bubble. `html` may hold simple markup: callers escape outside values. */
export function toast(html, ms = 3200) {
  const box = $('#toasts');
  const t = document.createElement('div');
  t.className = 'toast';
  t.setAttribute('role', 'status');
  t.innerHTML = html;
  box.appendChild(t);
  setTimeout(() => t.remove(), ms);
  return t;
}

/** A modal question; only its two buttons close it. Answers true or false. */
export function confirmBox(title, text, okLabel = 'Aceptar', danger = false) {
  return new Promise((resolve) => {
    const back = document.createElement('div');
    back.className = 'backdrop';
    back.innerHTML = `<div class="modal" role="dialog" aria-modal="true" aria-labelledby="cb-t" aria-describedby="cb-x"><h2 id="cb-t">${title}</h2><p id="cb-x">${text}</p><div class="modal-btns"><button type="button" class="btn ghost" data-a="no">Cancelar</button><button type="button" class="btn ${danger ? 'orange' : 'primary'}" data-a="yes">${okLabel}</button></div></div>`;
    const prev = document.activeElement;
    back.addEventListener('click', (e) => {
      const b = e.target.closest('[data-a]');
      if (!b) return;
      back.remove();
      if (prev && prev.focus) prev.focus();
      resolve(b.dataset.a === 'yes');
    });
    $('#win').appendChild(back);
    back.querySelector('[data-a="yes"]').focus();
  });
}

// ---------------------------------------------------------------- shield, notifications, health

/** Colours the notification-area shield from the stored reading and the service state. */
export function updateTray() {
  return inv('set_tray', trayState(state.cfg)).catch(() => {});
}

/** A Windows notification that opens `page` when clicked; a toast in the demo. */
export function notify(title, body, page = 'inicio', button = null) {
  if (isDemo()) {
    toast(`🔔 ${esc(title)}: ${esc(body)}`, 6000);
    return Promise.resolve();
  }
  return ps('notify', { title, body, page: page || 'inicio', button: button || null, aumid: state.info.aumid || '' }).catch(() => {});
}

/**
 * The machine's health reading. Every caller while a reading runs waits for that same run.
 * Without `force`, a reading younger than ten minutes is answered as it is.
 */
export function refreshHealth(force = false) {
  if (state.busy.health) return state.busy.health;
  const h = state.cfg.health;
  if (!force && h && h.at && Date.now() - h.at < 600000) return Promise.resolve(h);
  const run = (async () => {
    try {
      const r = await ps('health');
      if (r && r.ok === true) {
        state.cfg.health = r;
        state.healthFailAt = 0;
        recordScore(state.cfg);
        save();
        updateTray();
      } else {
        state.healthFailAt = Date.now();
        console.warn('health: the reading failed');
      }
    } catch {
      state.healthFailAt = Date.now();
    } finally {
      delete state.busy.health;
    }
    return state.cfg.health || null;
  })();
  state.busy.health = run;
  return run;
}

// ---------------------------------------------------------------- registration and first run

export function ensureShopIcon() {
  const { cfg, info } = state;
  if (isDemo() || cfg.shopIconVer === info.version) return Promise.resolve();
  return ps('shop_icon', { url: `${SHOP_PAGE}?utm_source=vorquel-vardelo`, icon: info.shopIcon || '' })
    .then((r) => {
      if (r && r.ok === true) {
        cfg.shopIconVer = info.version;
        save();
      }
    })
    .catch(() => {});
}

/** Start with Windows, notification identity and link protocol; then the shop shortcut. */
export function registerApp() {
  if (isDemo()) return Promise.resolve();
  const { cfg, info } = state;
  return ps('register', { exe: info.exe || '', icon: info.icon || '', aumid: info.aumid || '', autostart: cfg.autostart !== false })
    .catch(() => {})
    .then(() => ensureShopIcon());
}

export function firstRunSetup() {
  firstRunDefaults(state.cfg, Date.now());
  save();
  registerApp();
  refreshHealth(true).then(() => rerenderIf('inicio'));
}

// ---------------------------------------------------------------- start-up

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

  applyScale();
  window.addEventListener('resize', onResize);
  $('#tbar').addEventListener('click', onTitleClick);
  $('#shell').addEventListener('click', onShellClick);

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

  if (cfg.mode) {
    registerApp();
    if (hooks.backgroundRoutine) hooks.backgroundRoutine();
  } else if (hooks.checkUpdates) {
    setTimeout(() => hooks.checkUpdates(), 6000);
  }
  setInterval(pollPower, 30000);
  document.documentElement.dataset.ready = '1';
}
