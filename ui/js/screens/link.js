// The link screen: order number and ID digits, checked with the shop. It replaces the whole
// shell while open; the welcome screen and the settings screen open it.

import { state } from '../state.js';
import { ps } from '../host.js';
import { render, go } from '../shell.js';
import { toast } from '../dialogs.js';
import { updateTray } from '../tray.js';
import { firstRunSetup } from '../registration.js';
import { esc } from '../format.js';
import { CRM_VERIFY_URL } from '../deploy.js';
import { digitsOnly, checkLinkInput, verifyOutcome, linkTest, linkConfirmed, linkProvisional, confirmedToast, MSG_REJECTED } from '../link_model.js';
import { doorCard } from './door_card.js';
import { checkReminders } from '../background_routine.js';

/** Opens the link screen; from the settings, "← Volver" returns there. */
export function activateView(fromSettings = false) {
  state.link = { fromSettings: !!fromSettings, order: digitsOnly(state.cfg.order, 8), dni: '', error: '', busy: false };
  render();
  setTimeout(() => {
    const f = document.getElementById('lk-order');
    if (f) f.focus();
  }, 50);
}

/** Drawn by the shell while `state.link` is set. */
export function linkView(shell) {
  const L = state.link;
  const btn = L.busy
    ? '<button type="button" class="btn primary big wide" data-act="link" disabled><span class="spin xs" aria-hidden="true"></span>Verificando…</button>'
    : '<button type="button" class="btn primary big wide" data-act="link">Vincular</button>';
  // No maxlength on the fields: the browser would cut a pasted "0012-3456" before the input
  // handler drops the dash; the handler keeps the digits first, then the limit.
  shell.innerHTML = doorCard(`<h1>Vinculá tu equipo</h1>
<p class="door-txt">Poné el número de orden de tu service en Vorquel y los últimos 4 números de tu DNI. Así confirmamos que es tuyo y te avisamos cuándo le toca el próximo.</p>
<form class="link-form" novalidate>
<label for="lk-order">Número de orden</label>
<input id="lk-order" name="order" inputmode="numeric" placeholder="0000" autocomplete="off" value="${esc(L.order)}"${L.busy ? ' disabled' : ''}>
<label for="lk-dni">Últimos 4 del DNI</label>
<input id="lk-dni" name="dni" class="masked" inputmode="numeric" placeholder="••••" autocomplete="off" data-lpignore="true" value="${esc(L.dni)}"${L.busy ? ' disabled' : ''}>
<p class="err" id="lk-err" role="alert">${esc(L.error)}</p>
${btn}
</form>
<button type="button" class="link back" data-act="back">← Volver</button>
<p class="fine">Lo usamos solo para confirmar la orden con Vorquel. Queda en esta PC, nunca va a otro lado.</p>`);

  return {
    actions: { link: doLink, back },
    input(e) {
      const f = e.target;
      if (f.name !== 'order' && f.name !== 'dni') return;
      const max = f.name === 'dni' ? 4 : 8;
      const clean = digitsOnly(f.value, max);
      if (clean !== f.value) f.value = clean;
      L[f.name] = clean;
      L.error = '';
      shell.querySelector('#lk-err').textContent = '';
    },
    submit: doLink,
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
  if (!L || L.busy) return undefined;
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
    // Linking reset the service reminder's stamp, so a due service is announced at once.
    setTimeout(checkReminders, 1500);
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
