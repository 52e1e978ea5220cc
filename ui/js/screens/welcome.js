// First contact: the two ways in (free use, or a shop customer linking the PC to an order) and
// the link screen, which the settings screen opens again.

import { state, registerScreen, render, go, ps, toast, updateTray, firstRunSetup, hooks } from '../app.js';
import { esc } from '../format.js';
import { icon, logo } from '../icons.js';
import { CRM_VERIFY_URL } from '../deploy.js';
import { digitsOnly, checkLinkInput, verifyOutcome, linkTest, linkConfirmed, linkProvisional, confirmedToast, MSG_REJECTED } from '../link.js';

function cardShell(inner) {
  return `<div class="door-wrap"><section class="card door">${inner}</section></div>`;
}

function mark() {
  return `<div class="door-logo">${logo(40, '#fff', 'var(--accdeep)')}</div>`;
}

/** The welcome screen, drawn whenever no mode has been chosen. */
export function doorsView(shell) {
  shell.innerHTML = cardShell(`${mark()}
<h1>Bienvenido a Vorquel Vardelo</h1>
<p class="door-txt">El mantenimiento de tu PC: optimizá, limpiá y cuidá tu equipo. Gratis y sin vueltas. ¿Cómo querés empezar?</p>
<div class="choices">
<button type="button" class="choice" data-door="free"><span class="ico-box t-accent">${icon('optim', 20)}</span><span class="ch-txt"><b>Usar gratis</b><span>Revisá y mejorá tu PC ahora mismo</span></span></button>
<button type="button" class="choice" data-door="client"><span class="ico-box t-accent">${icon('shield', 20)}</span><span class="ch-txt"><b>Soy cliente de Vorquel</b><span>Vinculá tu equipo con tu número de orden</span></span></button>
</div>
<p class="fine">No vende tus datos ni los manda a ningún lado. Lo podés desinstalar cuando quieras.</p>`);
  shell.onclick = (e) => {
    const b = e.target.closest('[data-door]');
    if (!b) return;
    if (b.dataset.door === 'free') {
      state.cfg.mode = 'publico';
      firstRunSetup();
      go('inicio');
    } else {
      activateView(false);
    }
  };
}

/** Opens the link screen; from the settings, "← Volver" returns there. */
export function activateView(fromSettings = false) {
  state.link = { fromSettings: !!fromSettings, order: digitsOnly(state.cfg.order, 8), dni: '', error: '', busy: false };
  render();
  setTimeout(() => {
    const f = document.getElementById('lk-order');
    if (f) f.focus();
  }, 50);
}

function linkView(shell) {
  const L = state.link;
  const btn = L.busy
    ? '<button type="button" class="btn primary big wide" data-act="link" disabled><span class="spin xs" aria-hidden="true"></span>Verificando…</button>'
    : '<button type="button" class="btn primary big wide" data-act="link">Vincular</button>';
  shell.innerHTML = cardShell(`${mark()}
<h1>Vinculá tu equipo</h1>
<p class="door-txt">Poné el número de orden de tu service en Vorquel y los últimos 4 números de tu DNI. Así confirmamos que es tuyo y te avisamos cuándo le toca el próximo.</p>
<form class="link-form" novalidate>
<label for="lk-order">Número de orden</label>
<input id="lk-order" name="order" inputmode="numeric" maxlength="8" placeholder="0000" autocomplete="off" value="${esc(L.order)}"${L.busy ? ' disabled' : ''}>
<label for="lk-dni">Últimos 4 del DNI</label>
<input id="lk-dni" name="dni" class="masked" inputmode="numeric" maxlength="4" placeholder="••••" autocomplete="off" data-lpignore="true" value="${esc(L.dni)}"${L.busy ? ' disabled' : ''}>
<p class="err" id="lk-err" role="alert">${esc(L.error)}</p>
${btn}
</form>
<button type="button" class="link back" data-act="back">← Volver</button>
<p class="fine">Lo usamos solo para confirmar la orden con Vorquel. Queda en esta PC, nunca va a otro lado.</p>`);

  const form = shell.querySelector('form');
  form.addEventListener('input', (e) => {
    const f = e.target;
    const max = f.name === 'dni' ? 4 : 8;
    const clean = digitsOnly(f.value, max);
    if (clean !== f.value) f.value = clean;
    L[f.name] = clean;
    L.error = '';
    shell.querySelector('#lk-err').textContent = '';
  });
  form.addEventListener('submit', (e) => {
    e.preventDefault();
    doLink();
  });
  shell.onclick = (e) => {
    const a = e.target.closest('[data-act]');
    if (!a) return;
    if (a.dataset.act === 'link') doLink();
    else if (a.dataset.act === 'back') back();
  };
}

function back() {
  const from = state.link && state.link.fromSettings;
  state.link = null;
  if (from) go('ayuda');
  else render();
}

function fail(msg) {
  state.link.error = msg;
  render();
}

function linked(msg) {
  state.link = null;
  firstRunSetup();
  go('inicio');
  updateTray();
  toast(msg);
}

async function doLink() {
  const L = state.link;
  if (!L || L.busy) return;
  const { cfg } = state;
  const order = L.order.trim();
  const dni = L.dni.trim();
  const check = checkLinkInput(order, dni);
  if (check.error) return fail(check.error);
  const orderChanged = order !== (cfg.order ?? '');
  const now = Date.now();

  if (check.test) {
    linkTest(cfg, order, check.test, now);
    linked(`Orden de prueba: service hecho hace ${check.test} meses.`);
    setTimeout(() => hooks.checkReminders && hooks.checkReminders(), 1500);
    return undefined;
  }

  L.busy = true;
  L.error = '';
  render();
  let reply = null;
  try {
    reply = await ps('verify', { url: CRM_VERIFY_URL, order, dni });
  } catch {
    reply = null;
  }
  L.busy = false;
  if (state.link !== L) return undefined;

  switch (verifyOutcome(reply)) {
    case 'confirmed':
      linkConfirmed(cfg, order, reply, orderChanged, Date.now());
      linked(esc(confirmedToast(reply.cliente)));
      break;
    case 'rejected':
      fail(MSG_REJECTED);
      break;
    default:
      linkProvisional(cfg, order, dni, orderChanged, Date.now());
      linked('No pudimos confirmar con Vorquel ahora, pero lo vinculamos igual. Lo revisamos solo más tarde.');
  }
  return undefined;
}

registerScreen('welcome', doorsView);
registerScreen('link', linkView);
