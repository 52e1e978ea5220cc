// "Bloquear anuncios": every active adapter pointed at the filtering DNS service, after a test
// that this network lets it through (otherwise the machine would lose name resolution), and back
// to each adapter's own servers. What "on" changed is stored so that "off" can undo exactly that.

import { state } from '../state.js';
import { ps, psAdmin, save, errText, openUrl } from '../host.js';
import { rerenderIf } from '../shell.js';
import { toast } from '../dialogs.js';
import { esc } from '../format.js';
import { icon, adminMark } from '../icons.js';
import { SITE_LABEL } from '../deploy.js';
import {
  TOAST, stores, benchLine, mainButton, verifiedLine, uncoveredAdapters, isOn, staleOn, mergeOn, offArgs, switchOutcome,
} from '../ad_blocking_model.js';

const VIEW = 'anuncios';

let dnsLoading = null;
let dnsGen = 0;

/**
 * Reads what the adapters really have; settings that say on follow a machine that has none. A
 * reading started before a switch is dropped when it ends after it (`fresh` starts a new one).
 */
export function loadDns(verify = isOn(state.cfg), fresh = false) {
  if (dnsLoading && !fresh) return dnsLoading;
  const gen = ++dnsGen;
  const run = (async () => {
    let r;
    try {
      r = await ps('dns_block', { mode: 'get', verify });
    } catch (e) {
      r = { ok: false, error: errText(e) };
    }
    if (gen !== dnsGen) return;
    dnsLoading = null;
    state.cache.dns = r && typeof r === 'object' ? r : { ok: false, error: 'sin respuesta' };
    if (staleOn(state.cfg, state.cache.dns)) {
      state.cfg.adblock = { on: false };
      save();
    }
    rerenderIf(VIEW);
  })();
  dnsLoading = run;
  return run;
}

/** The network test; its figures are never shown, only the verdict. */
export function runBench(redraw = true) {
  if (state.busy.bench) return state.busy.bench;
  const run = (async () => {
    let r;
    try {
      r = await ps('dns_block', { mode: 'bench' });
    } catch (e) {
      r = { ok: false, error: errText(e) };
    }
    state.cache.dnsBench = r && typeof r === 'object' ? r : { ok: false };
    delete state.busy.bench;
    rerenderIf(VIEW);
  })();
  state.busy.bench = run;
  if (redraw) rerenderIf(VIEW);
  return run;
}

const benchOk = () => !!(state.cache.dnsBench && state.cache.dnsBench.ok === true);

/** Forgets both readings and reads the state again; the redraw then runs a new test. */
function afterSwitch() {
  delete state.busy.dns;
  delete state.cache.dns;
  delete state.cache.dnsBench;
  const read = loadDns(isOn(state.cfg), true);
  rerenderIf(VIEW);
  return read;
}

export async function dnsOn() {
  if (state.busy.dns) return;
  if (!benchOk()) await runBench();
  if (state.busy.dns) return;
  if (benchOk() && state.cache.dnsBench.verdict === 'blocked') {
    toast(TOAST.blocked);
    return;
  }
  state.busy.dns = 'on';
  rerenderIf(VIEW);
  let r;
  try {
    r = await psAdmin('dns_block', { mode: 'on' });
  } catch (e) {
    r = { ok: false, error: errText(e) };
  }
  const out = switchOutcome(r, 'on');
  if (out.cancelled) toast(TOAST.onCancelled);
  else if (out.error) toast(`${TOAST.onFail}${esc(out.error)}`);
  else {
    state.cfg.adblock = mergeOn(state.cfg.adblock, r, Date.now());
    save();
    toast(TOAST.on);
  }
  await afterSwitch();
}

export async function dnsOff() {
  if (state.busy.dns) return;
  state.busy.dns = 'off';
  rerenderIf(VIEW);
  let r;
  try {
    r = await psAdmin('dns_block', offArgs(state.cfg.adblock));
  } catch (e) {
    r = { ok: false, error: errText(e) };
  }
  const out = switchOutcome(r, 'off');
  if (out.cancelled) toast(TOAST.offCancelled);
  else if (out.error) toast(`${TOAST.offFail}${esc(out.error)}`);
  else {
    state.cfg.adblock = { on: false };
    save();
    toast(TOAST.off);
  }
  await afterSwitch();
}

// ---- drawing

function benchHtml(on) {
  const line = benchLine(state.cache.dnsBench, !!state.busy.bench, on);
  if (line.kind === 'running') return `<p class="ab-test" role="status"><span class="spin xs" aria-hidden="true"></span>${line.text}</p>`;
  if (line.kind === 'none') return '';
  if (line.kind === 'ok') return `<p class="ab-test c-ok">${line.text}</p>`;
  return `<div class="notice orange ab-test" role="note"><span class="n-ico" aria-hidden="true">⚠</span><p><b>${line.bold}</b>${line.text}</p></div>`;
}

function heroHtml(on) {
  const busy = state.busy.dns;
  if (busy === 'on' || busy === 'off') {
    return `<section class="card ab-hero" aria-busy="true"><span class="spin" aria-hidden="true"></span><div class="ab-hero-txt"><h2>${busy === 'on' ? 'Activando el bloqueo…' : 'Desactivando el bloqueo…'}</h2><p>Windows te va a pedir permiso. Tocá <b>Sí</b>.</p></div></section>`;
  }
  if (on) {
    const v = verifiedLine(state.cache.dns);
    const vHtml = v ? `<p class="ab-verified ${v.kind === 'ok' ? 'c-ok' : 'c-warn'}">${v.text}</p>` : '';
    return `<section class="card ab-hero"><div class="ab-hero-top"><span class="ico-box ab-badge t-ok" aria-hidden="true">${icon('check', 26)}</span><div class="ab-hero-txt"><h2>Bloqueo de anuncios activo</h2><p>En todos los navegadores y programas de esta PC.</p>${vHtml}</div>
<button type="button" class="btn ghost" data-act="off">${adminMark()} Desactivar</button></div>${benchHtml(true)}</section>`;
  }
  const btn = mainButton(state.cache.dnsBench, !!state.busy.bench);
  return `<section class="card ab-hero"><div class="ab-hero-top"><span class="ico-box ab-badge t-accent" aria-hidden="true">${icon('anuncios', 26)}</span><div class="ab-hero-txt"><h2>Sacá la publicidad de tu PC</h2><p>Bloquea anuncios, rastreadores y páginas de estafa conocidas en todos los navegadores y programas..</p></div>
<div class="ab-go"><button type="button" class="btn primary big" data-act="on"${btn.disabled ? ' disabled' : ''}>${adminMark()} ${btn.label}</button><span>Windows te va a pedir permiso una vez.</span></div></div>${benchHtml(false)}</section>`;
}

function uncoveredHtml(on) {
  if (!on) return '';
  const names = uncoveredAdapters(state.cache.dns);
  if (!names.length) return '';
  return `<div class="notice orange ab-uncovered" role="note"><span class="n-ico" aria-hidden="true">⚠</span><p>${names.map((n) => `<b>${esc(n)}</b>`).join(', ')} no tiene el bloqueo (quizás es una placa nueva). Desactivá y volvé a activar para sumarla.</p></div>`;
}

export function draw(col) {
  const on = isOn(state.cfg);
  // Both readings start before the drawing, so that it already shows the test running.
  const switching = !!state.busy.dns;
  if (!state.cache.dns && !switching) loadDns(on);
  if (!state.cache.dnsBench && !state.busy.bench && !switching) runBench(false);
  const get = state.cache.dns;
  const st = stores(get && get.ok === true ? get.browser : '');
  const encrypted = !!(get && get.ok === true && get.win11 === true);
  const links = st.others.map((s) => `<button type="button" class="link" data-act="store" data-key="${s.key}">Para ${s.name}</button>`).join(' · ');
  col.innerHTML = `<header class="page-head ab-head"><h1>Bloquear anuncios</h1><p class="sub">Menos publicidad, menos rastreo y páginas más livianas. Sin instalar nada raro.</p></header>
${heroHtml(on)}
${uncoveredHtml(on)}
<div class="ab-cards"><div class="card ab-card"><b class="c-ok">✓ Bloquea</b><p>Banners y ventanas de publicidad en las páginas · rastreadores que siguen lo que hacés · páginas de estafa conocidas · publicidad dentro de programas y juegos.</p></div>
<div class="card ab-card"><b class="c-warn">✕ No bloquea</b><p>Los anuncios de <b>YouTube</b>, Instagram o Facebook: vienen del mismo lugar que los videos y las fotos. Para esos está el bloqueador del navegador de acá abajo.</p></div></div>
<div class="sec-label">Para YouTube: bloqueador en el navegador</div>
<section class="card action-row ab-ext"><div class="a-txt"><b>uBlock Origin Lite</b><span>Gratis, de código abierto y sin publicidad. Se instala desde la tienda oficial de ${st.main.name}: lo agregás vos con un clic y lo quitás cuando quieras. Suele sacar también los anuncios de YouTube.</span><span class="ab-links">${links}</span></div>
<button type="button" class="btn primary sm" data-act="store" data-key="${st.main.key}">Instalar en ${st.main.name}</button></section>
<div class="notice" role="note"><span class="n-ico" aria-hidden="true">ℹ</span><p>Usa el DNS público de <b>AdGuard</b> (gratis, sin cuenta): las direcciones de las páginas se consultan ahí en vez de en tu proveedor de internet${encrypted ? ', y van cifradas' : ''}. Antes de cambiarlo guardamos el que tenías y <b>Desactivar</b> lo deja igual. Si alguna página o el Wi-Fi de un hotel o bar no carga, desactivalo un momento.</p></div>
<footer class="foot-line"><span>Reversible · no toca el navegador ni el archivo hosts</span><span>Vorquel · ${SITE_LABEL}</span></footer>`;

  return {
    actions: {
      on() {
        dnsOn();
      },
      off() {
        dnsOff();
      },
      store(el) {
        const s = [st.main, ...st.others].find((x) => x.key === el.dataset.key);
        if (s) openUrl(s.url);
      },
    },
  };
}
