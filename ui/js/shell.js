// The window's content: navigation, the render cycle and the one way screens receive events.
//
// Screens never add listeners of their own. Drawing a screen answers its handlers:
//   { actions: { <data-act>: (element, event) => … }, input: (event) => …, submit: (event) => … }
// The shell keeps only those of the screen it drew last, so code of a screen that was replaced
// can never run again. Elements with `data-go` switch screens wherever they are.

import { state } from './state.js';
import { save } from './host.js';
import { esc } from './format.js';
import { icon } from './icons.js';
import { titleBarHtml } from './title_bar.js';
import { NAV, NAV_FOOT, screenEntry } from './screens.js';
import { doorsView } from './screens/welcome.js';
import { linkView } from './screens/link.js';

const $ = (sel, root = document) => root.querySelector(sel);

/** Handlers of the screen on show (see the top of this file). */
let handlers = {};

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
  handlers = {};

  if (state.link) {
    lastView = null;
    shell.className = 'shell solo';
    handlers = linkView(shell) || {};
    return;
  }
  if (!cfg.mode) {
    lastView = null;
    shell.className = 'shell solo';
    handlers = doorsView(shell) || {};
    return;
  }
  shell.className = 'shell';
  shell.innerHTML = `${navHtml()}<main class="main" id="main"><div class="col" id="col"></div></main>`;
  const entry = screenEntry(state.view) || screenEntry('inicio');
  handlers = entry.screen.draw($('#col'), entry) || {};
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

function onClick(e) {
  const to = e.target.closest('[data-go]');
  if (to) {
    go(to.dataset.go);
    return;
  }
  if (e.target.closest('.nav-toggle')) {
    state.cfg.navMini = !state.cfg.navMini;
    render();
    save();
    return;
  }
  const a = e.target.closest('[data-act]');
  const acts = handlers.actions;
  if (a && acts && Object.hasOwn(acts, a.dataset.act)) acts[a.dataset.act](a, e);
}

/** The shell's listeners, set once at start; they hand events to the screen on show. */
export function wireShell() {
  const shell = $('#shell');
  shell.addEventListener('click', onClick);
  shell.addEventListener('input', (e) => {
    if (handlers.input) handlers.input(e);
  });
  shell.addEventListener('submit', (e) => {
    // The page never navigates: a form only ever answers its screen.
    e.preventDefault();
    if (handlers.submit) handlers.submit(e);
  });
}
